// A small form with one control of each kind, whose handlers record each
// call (handler name, sender name, the sender's value at that moment).
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fmGuiTest_form.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DvControls.h"
#include "platform/gui/Forms.h"
#include "platform/runtime/SysUtils.h"

namespace velmora::guitest {

struct TCall {
  std::string Handler;
  std::string Sender;
  bool operator==(const TCall&) const = default;
  friend void PrintTo(const TCall& ACall, std::ostream* AOut) { *AOut << ACall.Handler << "(" << ACall.Sender << ")"; }
};

class TfmGuiTest : public TForm {
 public:
  explicit TfmGuiTest(TLockComponent* AOwner, bool APublishAll = true)
      : TForm(AOwner, FormDescription_fmGuiTest()) {
    for (const char* name : {"FormCreate", "seAChange", "seATyping", "seVChange", "cbAChange", "imgAClick"})
      Publish(name, Recorder(name));
    if (APublishAll) Publish("btnAClick", TNotifyEvent([this](TLockComponent* s) {
                       Record("btnAClick", s);
                       if (OnButton) OnButton();
                     }));
    Publish("btnRaiseClick", TNotifyEvent([this](TLockComponent* s) {
              Record("btnRaiseClick", s);
              throw Exception("Le bouton a échoué");
            }));
    Publish("FormCloseQuery", TCloseQueryEvent([this](TLockComponent* s, bool& ACanClose) {
              Record("FormCloseQuery", s);
              ACanClose = CanClose;
            }));
    PublishField(seA, "seA");
    PublishField(seV, "seV");
    PublishField(cbA, "cbA");
    PublishField(cbQuiet, "cbQuiet");
    PublishField(btnA, "btnA");
    PublishField(imgA, "imgA");
    PublishField(edA, "edA");
    PublishField(edV, "edV");
    PublishField(ledA, "ledA");
    PublishField(vuA, "vuA");
    PublishField(lblA, "lblA");
  }

  TSpinBox* seA = nullptr;
  TSpinBox* seV = nullptr;
  TComboBox* cbA = nullptr;
  TComboBox* cbQuiet = nullptr;
  TCornerButton* btnA = nullptr;
  TImage* imgA = nullptr;
  TDvSegmentGauge* edA = nullptr;
  TDvSegmentGauge* edV = nullptr;
  TDvLed* ledA = nullptr;
  TDvProgressBar* vuA = nullptr;
  TLabel* lblA = nullptr;

  std::vector<TCall> Calls;
  // Extra work of the seA and btnA handlers, set by a test.
  std::function<void()> OnSeA;
  std::function<void()> OnButton;
  std::function<void()> OnSeATyping;
  bool CanClose = true;

 private:
  void Record(const std::string& AName, TLockComponent* ASender) {
    Calls.push_back({AName, ASender ? ASender->Name() : std::string()});
  }
  TNotifyEvent Recorder(const std::string& AName) {
    return [this, AName](TLockComponent* s) {
      Record(AName, s);
      if (AName == "seAChange" && OnSeA) OnSeA();
      if (AName == "seATyping" && OnSeATyping) OnSeATyping();
    };
  }
};

}  // namespace velmora::guitest
