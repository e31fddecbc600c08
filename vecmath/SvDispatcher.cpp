#include "vecmath/SvDispatcher.h"

#include "vecmath/BuiltinMeter.h"
#include "vecmath/BuiltinSignal.h"

namespace velmora::SvDispatcher {

std::span<const SlotEntry> Slots() {
  static const SlotEntry kTable[] = {
      VELMORA_SLOT(ippsAdd_16s_I, nullptr),
      VELMORA_SLOT(ippsConjCcs_64fc_I, nullptr),
      VELMORA_SLOT(ippsFIROne_64f, nullptr),
      VELMORA_SLOT(ippsIIROne_64f, nullptr),
      VELMORA_SLOT(ippsFFTFwd_RToCCS_64f, nullptr),
      VELMORA_SLOT(ippsFFTInitAlloc_R_64f, nullptr),
      VELMORA_SLOT(ippsFFTFree_R_64f, nullptr),
      VELMORA_SLOT(ippsRandUniform_Direct_16s, nullptr),
      VELMORA_SLOT(ippsRandGauss_Direct_16s, nullptr),
      VELMORA_SLOT(ippsThreshold_LTValGTVal_16s_I, &builtin::ippsThreshold_LTValGTVal_16s_I),
      VELMORA_SLOT(ippsTone_Direct_16s, &builtin::ippsTone_Direct_16s),
      VELMORA_SLOT(ippsTriangle_Direct_16s, &builtin::ippsTriangle_Direct_16s),
      VELMORA_SLOT(ippsSum_32f, &builtin::ippsSum_32f),
      VELMORA_SLOT(ippsSqr_32f_I, &builtin::ippsSqr_32f_I),
      VELMORA_SLOT(ippiConvert_16s32f_C1R, &builtin::ippiConvert_16s32f_C1R),
      VELMORA_SLOT(ippiConvert_8s32f_C1R, nullptr),
      VELMORA_SLOT(ippiConvert_32f16s_C1R, nullptr),
      VELMORA_SLOT(ippiConvert_32f8s_C1R, nullptr),
      VELMORA_SLOT(ippsIIRFree_32f, &builtin::ippsIIRFree_32f),
      VELMORA_SLOT(ippsIIRInitAlloc_32f, &builtin::ippsIIRInitAlloc_32f),
      VELMORA_SLOT(ippsIIR_32f, &builtin::ippsIIR_32f),
      VELMORA_SLOT(ippsIIR_32f_I, &builtin::ippsIIR_32f_I),
      VELMORA_SLOT(ippsMulC_32f, nullptr),
      VELMORA_SLOT(ippsDivC_32f_I, nullptr),
      VELMORA_SLOT(ippsIIRInit_BiQuad_32f, nullptr),
      VELMORA_SLOT(ippsIIRGetStateSize_BiQuad_32f, nullptr),
      VELMORA_SLOT(ippsSampleDown_32f, nullptr),
      VELMORA_SLOT(ippsPeriodicityLSPE_32f, nullptr),
      VELMORA_SLOT(ippsCompensateOffset_32f_I, nullptr),
  };
  return kTable;
}

void Initialization() { BindSlots(Slots()); }

void Finalization() {}

}  // namespace velmora::SvDispatcher
