// Forms and the application: loading from a form description, binding by
// name, the exception edge where Qt enters the program, the main-thread
// queue pumped by the event loop, closing.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/runtime/MainThreadExecute.h"
#include "tests/platform/gui/GuiTestForm.h"
#include "tests/platform/gui/GuiTestSupport.h"

namespace velmora::guitest {
namespace {

TEST(Form, LoadsItsDescriptionBindsFieldsAndHandlersByNameThenRunsOnCreate) {
  TFormPtr<TfmGuiTest> form(TForm::CreateForm<TfmGuiTest>(nullptr));
  EXPECT_EQ(form->Name(), "fmGuiTest");
  EXPECT_EQ(form->Caption(), "Essai");
  EXPECT_EQ(form->ClientWidth(), 320);
  EXPECT_EQ(form->ClientHeight(), 200);
  EXPECT_FALSE(form->Resizable());
  EXPECT_TRUE(form->HasMinimizeButton());
  EXPECT_FALSE(form->HasMaximizeButton());
  // One control per widget, owned by the form, named after it.
  EXPECT_EQ(form->Controls().size(), 12u);
  EXPECT_EQ(form->FindControl<TSpinBox>("seA"), form->seA);
  EXPECT_EQ(form->seA->Owner(), form.get());
  EXPECT_EQ(form->FindControl<TSpinBox>("btnA"), nullptr);  // another class
  EXPECT_EQ(form->Calls, (std::vector<TCall>{{"FormCreate", "fmGuiTest"}}));
  // Events without a binding stay empty.
  EXPECT_FALSE(form->seV->OnTyping);
  EXPECT_TRUE(form->seA->OnTyping);
}

TEST(Form, ADescriptionNamingAMethodTheFormDoesNotPublishFailsToLoad) {
  try {
    TForm::CreateForm<TfmGuiTest>(nullptr, false);
    FAIL() << "loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The form fmGuiTest publishes no method btnAClick");
  }
}

TEST(Form, AnExceptionEscapingAHandlerIsShownAndTheProgramGoesOn) {
  TMessageBoxWatch boxes;
  TFormPtr<TfmGuiTest> form(TForm::CreateForm<TfmGuiTest>(nullptr));
  form->Show();
  QTest::mouseClick(form->FindControl("btnRaise")->Widget(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Le bouton a échoué"}));
  // Still answering.
  QTest::mouseClick(form->btnA->Widget(), Qt::LeftButton);
  EXPECT_EQ(form->Calls.back(), (TCall{"btnAClick", "btnA"}));
  EXPECT_EQ(boxes.Texts().size(), 1u);
}

TEST(Form, AHandlersExceptionReachesTheCodeThatFiredTheEventNotAMessageBox) {
  TMessageBoxWatch boxes;
  TFormPtr<TfmGuiTest> form(TForm::CreateForm<TfmGuiTest>(nullptr));
  form->OnSeA = [] { throw Exception("valeur refusée"); };
  // Code writing the value sees the exception.
  EXPECT_THROW(form->seA->SetValue(-30), Exception);
  // A handler that guards its own block swallows it; nothing is shown.
  bool caught = false;
  form->OnButton = [&] {
    try {
      form->seA->SetValue(-31);
    } catch (const Exception& e) {
      caught = e.Message() == "valeur refusée";
    }
  };
  QTest::mouseClick(form->btnA->Widget(), Qt::LeftButton);
  EXPECT_TRUE(caught);
  // Unguarded, it goes up to the edge and is shown once.
  form->OnButton = [&] { form->seA->SetValue(-32); };
  QTest::mouseClick(form->btnA->Widget(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"valeur refusée"}));
}

TEST(Application, TheEventLoopRunsCallsQueuedFromOtherThreadsAndSurvivesOneThatRaises) {
  TMessageBoxWatch boxes;
  std::atomic<int> ran{0};
  std::atomic<bool> onMainThread{true};
  std::thread worker([&] {
    MainThreadExecutor().Execute(nullptr, false, [] { throw Exception("appel en échec"); }, false);
    MainThreadExecutor().Execute(nullptr, false,
                                 [&] {
                                   onMainThread = onMainThread && IsMainThread();
                                   ++ran;
                                 },
                                 false);
  });
  worker.join();
  // Nobody pumps the queue by hand: the event loop does.
  EXPECT_TRUE(PumpUntil([&] { return ran.load() == 1; }));
  EXPECT_TRUE(onMainThread);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"appel en échec"}));
  EXPECT_EQ(MainThreadExecutor().PendingCount(), 0u);
}

TEST(Application, AMessageFromAnotherThreadIsShownOnTheMainThread) {
  TMessageBoxWatch boxes;
  std::thread worker([] { ShowMessage("2 : Périphérique occupé"); });
  worker.join();
  EXPECT_TRUE(PumpUntil([&] { return !boxes.Texts().empty(); }));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"2 : Périphérique occupé"}));
}

TEST(Form, CloseAsksTheFormFirst) {
  TFormPtr<TfmGuiTest> form(TForm::CreateForm<TfmGuiTest>(nullptr));
  form->Show();
  form->CanClose = false;
  form->Close();
  EXPECT_TRUE(form->Visible());
  form->CanClose = true;
  form->Close();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->Calls.back(), (TCall{"FormCloseQuery", "fmGuiTest"}));
}

// A component of a form that reports to the form as it is destroyed, as an
// audio output reports a device that refuses its reset: on the destroying
// thread, or on a thread of its own that ends with it.
class TReportingComponent : public TLockComponent {
 public:
  TReportingComponent(TLockComponent* AOwner, bool AFromOwnThread, std::function<void()> AReport)
      : TLockComponent(AOwner), FFromOwnThread(AFromOwnThread), FReport(std::move(AReport)) {}

 protected:
  void BeforeDestruction() override {
    if (FFromOwnThread)
      std::thread(FReport).join();
    else
      FReport();
    TLockComponent::BeforeDestruction();
  }

 private:
  bool FFromOwnThread;
  std::function<void()> FReport;
};

// A call queued for the form while the components it owns are freed would
// run on a freed form: it never runs.
TEST(Form, CallsQueuedForItWhileItsComponentsAreFreedNeverRun) {
  for (const bool fromOwnThread : {false, true}) {
    SCOPED_TRACE(fromOwnThread ? "from the component's thread" : "from the main thread");
    int ran = 0;
    TfmGuiTest* form = TForm::CreateForm<TfmGuiTest>(nullptr);
    TLockComponent::Create<TReportingComponent>(form, fromOwnThread, [form, &ran] {
      MainThreadExecutor().Execute(form, true, [&ran] { ++ran; }, false);
    });
    form->Free();
    EXPECT_EQ(MainThreadExecutor().PendingCount(), 0u);
    ProcessMainThreadQueue();
    EXPECT_EQ(ran, 0);
  }
}

}  // namespace
}  // namespace velmora::guitest
