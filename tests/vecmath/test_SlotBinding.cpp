// Loading of the optional vector libraries and binding of the dispatcher
// units' slots, with and without stand-in libraries (built next to this
// test under fixtures/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dynlib/DynLib.h"
#include "vecmath/BuiltinSignal.h"
#include "vecmath/KtIPPILoader.h"
#include "vecmath/KtIPPSLoader.h"
#include "vecmath/SlotBinding.h"
#include "vecmath/SvBasicDispatcher.h"
#include "vecmath/SvDispatcher.h"
#include "vecmath/SvRampDispatcher.h"
#include "vecmath/WvBasicDispatcher.h"

namespace velmora {
namespace {

#ifdef VELMORA_FIXTURE_EMPTY_DIR
constexpr const char* kEmptyFolder = VELMORA_FIXTURE_EMPTY_DIR;
#else
constexpr const char* kEmptyFolder = "";  // the test executable's folder
#endif

struct Unit {
  const char* Name;
  std::span<const SlotEntry> (*Slots)();
  std::size_t Count;
};

const Unit kUnits[] = {
    {"WvBasicDispatcher", &WvBasicDispatcher::Slots, 187},
    {"SvBasicDispatcher", &SvBasicDispatcher::Slots, 54},
    {"SvDispatcher", &SvDispatcher::Slots, 29},
    {"SvRampDispatcher", &SvRampDispatcher::Slots, 1},
};

const SlotEntry* Find(std::span<const SlotEntry> table, const std::string& name) {
  for (const SlotEntry& e : table) {
    if (name == e.Name) return &e;
  }
  return nullptr;
}

// The slots some part of the system calls, by unit.
std::vector<std::string> SystemCalled(const char* unit) {
  const std::string u = unit;
  if (u == "WvBasicDispatcher") {
    return {"ippsZero_8u",       "ippsCopy_8u",      "ippiCopy_32s_C1R",  "ippsSet_8u",
            "ippsAdd_8u_ISfs",   "ippsSub_8u_ISfs",  "ippsMul_8u_ISfs",   "ippsSet_32s",
            "ippsZero_16s",      "ippsZero_32s",     "ippsAddC_32s_ISfs", "ippsAddC_32s_Sfs",
            "ippsSubC_32s_ISfs", "ippsSubC_32s_Sfs", "ippsMulC_32s_ISfs", "ippsMulC_32s_Sfs"};
  }
  if (u == "SvBasicDispatcher") {
    std::vector<std::string> names = {
        "ippiCopy_16s_C1R",      "ippiCopy_8u_C1R",     "ippiSet_8u_C1R",
        "ippiSet_16s_C1R",       "ippiSet_32s_C1R",     "ippiScale_8u16s_C1R",
        "ippiScale_8u32s_C1R",   "ippiScale_16s8u_C1R", "ippiScale_32s8u_C1R",
        "ippiConvert_8u32f_C1R", "ippsSet_16s"};
    for (const char* op : {"Add", "Sub", "Mul", "Div"}) {
      names.push_back(std::string("ippi") + op + "_16s_C1IRSfs");
      for (const char* form : {"_8u_ISfs", "_8u_Sfs", "_16s_ISfs", "_16s_Sfs"})
        names.push_back(std::string("ipps") + op + "C" + form);
      for (const char* form : {"_8u_C1IRSfs", "_8u_C1RSfs", "_16s_C1IRSfs", "_16s_C1RSfs"})
        names.push_back(std::string("ippi") + op + "C" + form);
    }
    return names;
  }
  if (u == "SvDispatcher") {
    return {"ippsTone_Direct_16s",    "ippsTriangle_Direct_16s", "ippsThreshold_LTValGTVal_16s_I",
            "ippiConvert_16s32f_C1R", "ippsIIRInitAlloc_32f",    "ippsIIRFree_32f",
            "ippsIIR_32f_I",          "ippsSqr_32f_I",           "ippsSum_32f"};
  }
  return {"ippsVectorRamp_16s"};
}

// The start-up and exit steps of the vector units, in the program's order.
void StartUp(const char* programFolder) {
  OverrideProgramFolder(programFolder);
  KtIPPSLoader::Initialization();
  KtIPPILoader::Initialization();
  WvBasicDispatcher::Initialization();
  SvBasicDispatcher::Initialization();
  SvDispatcher::Initialization();
  SvRampDispatcher::Initialization();
}

void ShutDown() {
  SvRampDispatcher::Finalization();
  SvDispatcher::Finalization();
  SvBasicDispatcher::Finalization();
  WvBasicDispatcher::Finalization();
  KtIPPILoader::Finalization();
  KtIPPSLoader::Finalization();
}

class SlotBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("KMP_AFFINITY"); }
  void TearDown() override {
    ShutDown();
    // Leave every slot on its built-in routine, not on a released library.
    StartUp(kEmptyFolder);
    ShutDown();
    OverrideProgramFolder("");
  }
};

TEST_F(SlotBindingTest, EveryUnitHasOneEntryPerName) {
  std::set<std::string> all;
  for (const Unit& unit : kUnits) {
    const auto table = unit.Slots();
    EXPECT_EQ(table.size(), unit.Count) << unit.Name;
    std::set<std::string> names;
    std::set<void*> slots;
    for (const SlotEntry& e : table) {
      EXPECT_TRUE(std::strncmp(e.Name, "ipps", 4) == 0 || std::strncmp(e.Name, "ippi", 4) == 0)
          << e.Name;
      EXPECT_TRUE(names.insert(e.Name).second) << unit.Name << " repeats " << e.Name;
      EXPECT_TRUE(slots.insert(e.Slot).second) << unit.Name << " reuses the slot of " << e.Name;
    }
    all.insert(names.begin(), names.end());
  }
  // Five names have a slot in two units, each with a slot of its own.
  EXPECT_EQ(all.size(), 271u - 5u);
  for (const char* shared : {"ippsConjCcs_64fc_I", "ippsFFTFree_R_64f", "ippsFFTFwd_RToCCS_64f",
                             "ippsFFTInitAlloc_R_64f", "ippsRandUniform_Direct_16s"}) {
    const SlotEntry* a = Find(WvBasicDispatcher::Slots(), shared);
    const SlotEntry* b = Find(SvDispatcher::Slots(), shared);
    ASSERT_TRUE(a && b) << shared;
    EXPECT_NE(a->Slot, b->Slot) << shared;
  }
}

TEST_F(SlotBindingTest, WithoutLibrariesEverySlotHoldsItsBuiltin) {
  StartUp(kEmptyFolder);
  EXPECT_EQ(KtIPPSLoader::IppsModule, 0u);
  EXPECT_EQ(KtIPPSLoader::IppCoreModule, 0u);
  EXPECT_EQ(KtIPPILoader::IppiModule, 0u);
  EXPECT_EQ(KtIPPILoader::IppccModule, 0u);
  EXPECT_EQ(KtIPPILoader::IppcvModule, 0u);

  for (const Unit& unit : kUnits) {
    for (const SlotEntry& e : unit.Slots()) {
      EXPECT_EQ(e.Value(), e.Builtin) << unit.Name << "::" << e.Name;
    }
  }
  EXPECT_EQ(WvBasicDispatcher::ippsSVD_64f_D2L, nullptr);
  EXPECT_EQ(SvDispatcher::ippsTone_Direct_16s, &builtin::ippsTone_Direct_16s);
  EXPECT_EQ(SvRampDispatcher::ippsVectorRamp_16s, &builtin::ippsVectorRamp_16s);

  const char* affinity = std::getenv("KMP_AFFINITY");
  ASSERT_NE(affinity, nullptr);
  EXPECT_STREQ(affinity, "disabled");
}

TEST_F(SlotBindingTest, EverySlotTheSystemCallsHoldsARoutine) {
  StartUp(kEmptyFolder);
  for (const Unit& unit : kUnits) {
    for (const std::string& name : SystemCalled(unit.Name)) {
      const SlotEntry* e = Find(unit.Slots(), name);
      ASSERT_NE(e, nullptr) << unit.Name << " has no slot " << name;
      EXPECT_NE(e->Value(), nullptr) << unit.Name << "::" << name << " is empty";
    }
  }
}

#ifdef VELMORA_FIXTURE_SIGNAL_DIR

TEST_F(SlotBindingTest, SignalLibraryFillsOnlyTheSignalNamesItExports) {
  StartUp(VELMORA_FIXTURE_SIGNAL_DIR);
  ASSERT_NE(KtIPPSLoader::IppsModule, 0u);
  EXPECT_EQ(KtIPPSLoader::IppCoreModule, 0u);
  EXPECT_EQ(KtIPPILoader::IppiModule, 0u);

  int fromLibrary = 0;
  for (const Unit& unit : kUnits) {
    for (const SlotEntry& e : unit.Slots()) {
      void* exported = GetProcAddress(KtIPPSLoader::IppsModule, e.Name);
      const bool signalName =
          e.Library == SlotLibrary::ByPrefix && std::strncmp(e.Name, "ipps", 4) == 0;
      void* expected = (signalName && exported) ? exported : e.Builtin;
      EXPECT_EQ(e.Value(), expected) << unit.Name << "::" << e.Name;
      if (e.Value() != nullptr && e.Value() == exported) ++fromLibrary;
    }
  }
  EXPECT_EQ(fromLibrary, 2);  // ippsZero_8u and ippsVectorRamp_16s

  // Calls through the slots reach the library's routines.
  Ipp8u bytes[5] = {};
  EXPECT_EQ(WvBasicDispatcher::ippsZero_8u(bytes, 5), 101);
  EXPECT_EQ(bytes[4], 0xA5);
  Ipp16s ramp[3] = {};
  EXPECT_EQ(SvRampDispatcher::ippsVectorRamp_16s(ramp, 3, 0.0f, 1.0f), 102);
  EXPECT_EQ(ramp[2], 1234);

  // The library also exports an image name; image names are not looked up
  // in the signal library.
  ASSERT_NE(GetProcAddress(KtIPPSLoader::IppsModule, "ippiCopy_8u_C1R"), nullptr);
  EXPECT_NE(reinterpret_cast<void*>(SvBasicDispatcher::ippiCopy_8u_C1R),
            GetProcAddress(KtIPPSLoader::IppsModule, "ippiCopy_8u_C1R"));
  // A name the library lacks keeps its built-in routine.
  EXPECT_EQ(SvDispatcher::ippsTone_Direct_16s, &builtin::ippsTone_Direct_16s);

  EXPECT_STREQ(std::getenv("KMP_AFFINITY"), "disabled");

  KtIPPILoader::Finalization();
  KtIPPSLoader::Finalization();
  EXPECT_EQ(KtIPPSLoader::IppsModule, 0u);
  EXPECT_EQ(IppsGetProcAddress("ippsZero_8u"), nullptr);
}

#endif

#ifdef VELMORA_FIXTURE_IMAGE_DIR

TEST_F(SlotBindingTest, ImageNamesFallThroughToColourThenVisionLibrary) {
  StartUp(VELMORA_FIXTURE_IMAGE_DIR);
  EXPECT_EQ(KtIPPSLoader::IppsModule, 0u);
  EXPECT_EQ(KtIPPILoader::IppiModule, 0u);
  ASSERT_NE(KtIPPILoader::IppccModule, 0u);
  ASSERT_NE(KtIPPILoader::IppcvModule, 0u);

  const IppiSize roi{1, 1};
  Ipp8u pixel = 9;
  // Both export ippiCopy_8u_C1R: the colour library is searched first.
  EXPECT_EQ(SvBasicDispatcher::ippiCopy_8u_C1R(&pixel, 1, &pixel, 1, roi), 201);
  // Only the vision library exports ippiSet_8u_C1R.
  EXPECT_EQ(SvBasicDispatcher::ippiSet_8u_C1R(0, &pixel, 1, roi), 302);
  // The SVD slot is looked up in the image libraries despite its name.
  ASSERT_NE(WvBasicDispatcher::ippsSVD_64f_D2L, nullptr);
  EXPECT_EQ(WvBasicDispatcher::ippsSVD_64f_D2L(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 0),
            202);
  // A signal name that an image library happens to export is not taken
  // from it.
  EXPECT_EQ(WvBasicDispatcher::ippsZero_8u, &builtin::ippsZero_8u);
  EXPECT_EQ(IppiGetProcAddress("ippiNoSuchRoutine"), nullptr);

  KtIPPILoader::Finalization();
  EXPECT_EQ(KtIPPILoader::IppccModule, 0u);
  EXPECT_EQ(KtIPPILoader::IppcvModule, 0u);
  EXPECT_EQ(IppiGetProcAddress("ippiCopy_8u_C1R"), nullptr);
}

#endif

}  // namespace
}  // namespace velmora
