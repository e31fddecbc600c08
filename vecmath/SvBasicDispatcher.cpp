#include "vecmath/SvBasicDispatcher.h"

#include "vecmath/BuiltinConvert.h"
#include "vecmath/BuiltinIntel.h"

namespace velmora::SvBasicDispatcher {

std::span<const SlotEntry> Slots() {
  static const SlotEntry kTable[] = {
      VELMORA_SLOT(ippiAdd_8u_C1IRSfs, nullptr),
      VELMORA_SLOT(ippiAdd_16s_C1IRSfs, &builtin::ippiAdd_16s_C1IRSfs),
      VELMORA_SLOT(ippiSub_8u_C1IRSfs, nullptr),
      VELMORA_SLOT(ippiSub_16s_C1IRSfs, &builtin::ippiSub_16s_C1IRSfs),
      VELMORA_SLOT(ippiMul_8u_C1IRSfs, nullptr),
      VELMORA_SLOT(ippiMul_16s_C1IRSfs, &builtin::ippiMul_16s_C1IRSfs),
      VELMORA_SLOT(ippiDiv_8u_C1IRSfs, nullptr),
      VELMORA_SLOT(ippiDiv_16s_C1IRSfs, &builtin::ippiDiv_16s_C1IRSfs),
      VELMORA_SLOT(ippsDivC_16s_ISfs, &builtin::ippsDivC_16s_ISfs),
      VELMORA_SLOT(ippsDivC_16s_Sfs, &builtin::ippsDivC_16s_Sfs),
      VELMORA_SLOT(ippsSet_16s, &builtin::ippsSet_16s),
      VELMORA_SLOT(ippsConvert_8s16s, nullptr),
      VELMORA_SLOT(ippiScale_16u8u_C1R, nullptr),
      VELMORA_SLOT(ippiSet_8u_C1R, &builtin::ippiSet_8u_C1R),
      VELMORA_SLOT(ippiSet_16s_C1R, &builtin::ippiSet_16s_C1R),
      VELMORA_SLOT(ippiSet_32s_C1R, &builtin::ippiSet_32s_C1R),
      VELMORA_SLOT(ippsAddC_8u_ISfs, &builtin::ippsAddC_8u_ISfs),
      VELMORA_SLOT(ippsAddC_8u_Sfs, &builtin::ippsAddC_8u_Sfs),
      VELMORA_SLOT(ippsAddC_16s_ISfs, &builtin::ippsAddC_16s_ISfs),
      VELMORA_SLOT(ippsAddC_16s_Sfs, &builtin::ippsAddC_16s_Sfs),
      VELMORA_SLOT(ippiAddC_8u_C1IRSfs, &builtin::ippiAddC_8u_C1IRSfs),
      VELMORA_SLOT(ippiAddC_8u_C1RSfs, &builtin::ippiAddC_8u_C1RSfs),
      VELMORA_SLOT(ippiAddC_16s_C1IRSfs, &builtin::ippiAddC_16s_C1IRSfs),
      VELMORA_SLOT(ippiAddC_16s_C1RSfs, &builtin::ippiAddC_16s_C1RSfs),
      VELMORA_SLOT(ippsSubC_8u_ISfs, &builtin::ippsSubC_8u_ISfs),
      VELMORA_SLOT(ippsSubC_8u_Sfs, &builtin::ippsSubC_8u_Sfs),
      VELMORA_SLOT(ippsSubC_16s_ISfs, &builtin::ippsSubC_16s_ISfs),
      VELMORA_SLOT(ippsSubC_16s_Sfs, &builtin::ippsSubC_16s_Sfs),
      VELMORA_SLOT(ippiSubC_8u_C1IRSfs, &builtin::ippiSubC_8u_C1IRSfs),
      VELMORA_SLOT(ippiSubC_8u_C1RSfs, &builtin::ippiSubC_8u_C1RSfs),
      VELMORA_SLOT(ippiSubC_16s_C1IRSfs, &builtin::ippiSubC_16s_C1IRSfs),
      VELMORA_SLOT(ippiSubC_16s_C1RSfs, &builtin::ippiSubC_16s_C1RSfs),
      VELMORA_SLOT(ippsMulC_8u_ISfs, &builtin::ippsMulC_8u_ISfs),
      VELMORA_SLOT(ippsMulC_8u_Sfs, &builtin::ippsMulC_8u_Sfs),
      VELMORA_SLOT(ippsMulC_16s_ISfs, &builtin::ippsMulC_16s_ISfs),
      VELMORA_SLOT(ippsMulC_16s_Sfs, &builtin::ippsMulC_16s_Sfs),
      VELMORA_SLOT(ippiMulC_8u_C1IRSfs, &builtin::ippiMulC_8u_C1IRSfs),
      VELMORA_SLOT(ippiMulC_8u_C1RSfs, &builtin::ippiMulC_8u_C1RSfs),
      VELMORA_SLOT(ippiMulC_16s_C1IRSfs, &builtin::ippiMulC_16s_C1IRSfs),
      VELMORA_SLOT(ippiMulC_16s_C1RSfs, &builtin::ippiMulC_16s_C1RSfs),
      VELMORA_SLOT(ippsDivC_8u_ISfs, &builtin::ippsDivC_8u_ISfs),
      VELMORA_SLOT(ippsDivC_8u_Sfs, &builtin::ippsDivC_8u_Sfs),
      VELMORA_SLOT(ippiDivC_8u_C1IRSfs, &builtin::ippiDivC_8u_C1IRSfs),
      VELMORA_SLOT(ippiDivC_8u_C1RSfs, &builtin::ippiDivC_8u_C1RSfs),
      VELMORA_SLOT(ippiDivC_16s_C1IRSfs, &builtin::ippiDivC_16s_C1IRSfs),
      VELMORA_SLOT(ippiDivC_16s_C1RSfs, &builtin::ippiDivC_16s_C1RSfs),
      VELMORA_SLOT(ippiCopy_8u_C1R, &builtin::ippiCopy_8u_C1R),
      VELMORA_SLOT(ippiCopy_16s_C1R, &builtin::ippiCopy_16s_C1R),
      VELMORA_SLOT(ippiConvert_8u32f_C1R, &builtin::ippiConvert_8u32f_C1R),
      VELMORA_SLOT(ippiConvert_32f8u_C1R, &builtin::ippiConvert_32f8u_C1R),
      VELMORA_SLOT(ippiScale_8u16s_C1R, &builtin::ippiScale_8u16s_C1R),
      VELMORA_SLOT(ippiScale_8u32s_C1R, &builtin::ippiScale_8u32s_C1R),
      VELMORA_SLOT(ippiScale_16s8u_C1R, &builtin::ippiScale_16s8u_C1R),
      VELMORA_SLOT(ippiScale_32s8u_C1R, &builtin::ippiScale_32s8u_C1R),
  };
  return kTable;
}

void Initialization() { BindSlots(Slots()); }

void Finalization() {}

}  // namespace velmora::SvBasicDispatcher
