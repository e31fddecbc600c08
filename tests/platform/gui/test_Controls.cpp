// What handlers rely on in the controls: value writes, events, clamps, the
// user's locale, and the level bar fed through its pin from another thread.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLCDNumber>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "platform/gui/LocaleNumbers.h"
#include "platform/pins/LkRangedPins.h"
#include "tests/platform/gui/GuiTestForm.h"
#include "tests/platform/gui/GuiTestSupport.h"

namespace velmora::guitest {
namespace {

using TGuiTestFormPtr = TFormPtr<TfmGuiTest>;

// A loaded form, its create event already recorded and cleared.
TGuiTestFormPtr MakeForm() {
  TGuiTestFormPtr form(TForm::CreateForm<TfmGuiTest>(nullptr));
  form->Calls.clear();
  return form;
}

// Shows the form and gives the box's editor the keyboard focus, as a user
// clicking into it; returns the editor.
QLineEdit* FocusEditor(TfmGuiTest& AForm, TSpinBox* ABox) {
  AForm.Show();
  QApplication::setActiveWindow(AForm.Window());
  auto* edit = ABox->Widget()->findChild<QLineEdit*>();
  edit->setFocus();
  EXPECT_TRUE(PumpUntil([&] { return edit->hasFocus(); }));
  return edit;
}

std::vector<TCall> CallsOf(const TfmGuiTest& AForm, const std::string& AHandler) {
  std::vector<TCall> r;
  for (auto& c : AForm.Calls)
    if (c.Handler == AHandler) r.push_back(c);
  return r;
}

TEST(SpinBox, AWriteRoundsClampsAndFiresOnlyOnAChangeBeforeReturning) {
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    const char* Box;
    double Start;
    double Write;
    float Expected;
    bool Fires;
  };
  const TCase cases[] = {
      {"seA", -12.0, -12.0, -12.0f, false},  // the current value
      {"seA", -12.0, -12.04, -12.0f, false},  // the same once rounded to one decimal
      {"seA", -12.0, -6.04, -6.0f, true},
      {"seA", -12.0, -8.239, -8.2f, true},
      {"seA", -12.0, 5.0, 0.0f, true},  // clamped to Max
      {"seA", -12.0, -inf, -144.0f, true},  // clamped to Min
      {"seA", -144.0, -200.0, -144.0f, false},  // clamped onto the current value
      {"seA", -12.0, std::nan(""), -12.0f, false},  // ignored
      {"seV", 0.775, 0.7754, 0.775f, false},
      {"seV", 0.775, 0.388, 0.388f, true},
      {"seV", 0.775, 60.0, 50.0f, true},
      {"seV", 0.775, 1e-9, 0.0f, true},
  };
  auto form = MakeForm();
  float seenInHandler = std::nanf("");
  form->OnSeA = [&] { seenInHandler = form->seA->Value(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Box) + " " + std::to_string(c.Start) + " <- " + std::to_string(c.Write));
    TSpinBox* box = form->FindControl<TSpinBox>(c.Box);
    ASSERT_NE(box, nullptr);
    box->SetValue(c.Start);
    form->Calls.clear();
    seenInHandler = std::nanf("");
    box->SetValue(c.Write);
    // Single precision, the box's decimals.
    EXPECT_EQ(box->Value(), c.Expected);
    const std::string handler = std::string(c.Box) + "Change";
    EXPECT_EQ(CallsOf(*form, handler).size(), c.Fires ? 1u : 0u);
    if (c.Fires) {
      EXPECT_EQ(CallsOf(*form, handler)[0].Sender, c.Box);
      if (std::string(c.Box) == "seA") {
        EXPECT_EQ(seenInHandler, c.Expected);  // ran inside the write
      }
    }
  }
}

TEST(SpinBox, OnChangeCanBeDetachedAndAttachedAgain) {
  auto form = MakeForm();
  TNotifyEvent saved = form->seA->OnChange;
  ASSERT_TRUE(saved);
  form->seA->OnChange = nullptr;
  form->seA->SetValue(-20);
  EXPECT_TRUE(form->Calls.empty());
  EXPECT_EQ(form->seA->Value(), -20.0f);
  form->seA->OnChange = saved;
  form->seA->SetValue(-21);
  EXPECT_EQ(form->Calls, (std::vector<TCall>{{"seAChange", "seA"}}));
}

TEST(SpinBox, ShowsAndTakesNumbersInTheUsersLocaleTypingFiresWhileCommittingChanges) {
  struct TCase {
    QLocale Locale;
    const char* Shown;
    const char* Typed;
  };
  const TCase cases[] = {
      {QLocale(QLocale::French, QLocale::France), "-12,0", "-7,5"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "-12.0", "-7.5"},
  };
  const QLocale before;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    QLocale::setDefault(c.Locale);
    auto form = MakeForm();
    EXPECT_EQ(form->seA->Text(), c.Shown);
    QLineEdit* edit = FocusEditor(*form, form->seA);
    edit->selectAll();
    form->Calls.clear();
    QTest::keyClicks(edit, c.Typed);
    EXPECT_EQ(CallsOf(*form, "seATyping").size(), 4u);
    EXPECT_TRUE(CallsOf(*form, "seAChange").empty());
    EXPECT_EQ(form->seA->Text(), c.Typed);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form->seA->Value(), -7.5f);
    EXPECT_EQ(CallsOf(*form, "seAChange"), (std::vector<TCall>{{"seAChange", "seA"}}));
    // An arrow step is a committed change as well.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(form->seA->Value(), -6.5f);
    EXPECT_EQ(CallsOf(*form, "seAChange").size(), 2u);
  }
  QLocale::setDefault(before);
}

// The reference box's typing handler writes the typed number to the box as
// the user goes; the user's text must survive that.
TEST(SpinBox, AWriteFromTheTypingEventKeepsWhatTheUserTyped) {
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  auto form = MakeForm();
  form->OnSeATyping = [&] {
    try {
      form->seA->SetValue(StrToFloat(form->seA->Text()));
    } catch (const EConvertError&) {
    }
  };
  QLineEdit* edit = FocusEditor(*form, form->seA);
  edit->selectAll();
  QTest::keyClicks(edit, "-1");
  EXPECT_EQ(form->seA->Value(), -1.0f);
  EXPECT_EQ(form->seA->Text(), "-1");  // not rewritten to "-1,0"
  EXPECT_EQ(edit->cursorPosition(), 2);
  QTest::keyClicks(edit, "5,5");
  EXPECT_EQ(form->seA->Text(), "-15,5");
  EXPECT_EQ(form->seA->Value(), -15.5f);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(form->seA->Text(), "-15,5");
  EXPECT_EQ(form->seA->Value(), -15.5f);
  QLocale::setDefault(QLocale::c());
}

// Buttons, images and the list's picks leave the focus where it is, so a
// value typed into a box without Enter is still pending when they are
// clicked: it is committed, as Enter does, before their event fires.
TEST(SpinBox, AnEditLeftPendingIsCommittedOnceBeforeAButtonImageOrListActs) {
  struct TAction {
    const char* Handler;
    const char* Sender;
    void (*Act)(TfmGuiTest&);
  };
  const TAction actions[] = {
      {"btnAClick", "btnA", [](TfmGuiTest& f) { QTest::mouseClick(f.btnA->Widget(), Qt::LeftButton); }},
      {"imgAClick", "imgA", [](TfmGuiTest& f) { QTest::mouseClick(f.imgA->Widget(), Qt::LeftButton); }},
      {"cbAChange", "cbA",
       [](TfmGuiTest& f) {
         f.cbA->AddItem("Carte son");
         static_cast<QComboBox*>(f.cbA->Widget())->setCurrentIndex(0);  // the user's pick
       }},
  };
  struct TEdit {
    const char* Typed;
    bool Enter;
    bool CommittedByClick;  // seAChange runs on the click
    float Value;
    const char* Shown;
  };
  const TEdit edits[] = {
      {"-7.5", false, true, -7.5f, "-7.5"},
      {"-7.5", true, false, -7.5f, "-7.5"},  // Enter committed it: once only
      {"-", false, false, -12.0f, "-12.0"},  // not a number: the box shows its value again
      {"-12", false, false, -12.0f, "-12.0"},  // the value it holds: no change
  };
  const QLocale before;
  QLocale::setDefault(QLocale::c());
  for (const auto& a : actions) {
    for (const auto& e : edits) {
      SCOPED_TRACE(std::string(a.Handler) + " after \"" + e.Typed + "\"" + (e.Enter ? " and Enter" : ""));
      auto form = MakeForm();
      float seenInHandler = std::nanf("");
      form->OnSeA = [&] { seenInHandler = form->seA->Value(); };
      QLineEdit* edit = FocusEditor(*form, form->seA);
      edit->selectAll();
      QTest::keyClicks(edit, e.Typed);
      if (e.Enter) QTest::keyClick(edit, Qt::Key_Return);
      form->Calls.clear();
      a.Act(*form);
      std::vector<TCall> expected;
      if (e.CommittedByClick) expected.push_back({"seAChange", "seA"});
      expected.push_back({a.Handler, a.Sender});
      EXPECT_EQ(form->Calls, expected);
      if (e.CommittedByClick) {
        EXPECT_EQ(seenInHandler, e.Value);
      }
      EXPECT_EQ(form->seA->Value(), e.Value);
      EXPECT_EQ(form->seA->Text(), e.Shown);
      // Leaving the box afterwards commits nothing more.
      form->Calls.clear();
      form->seV->Widget()->setFocus();
      EXPECT_TRUE(PumpUntil([&] { return !edit->hasFocus(); }));
      EXPECT_TRUE(CallsOf(*form, "seAChange").empty());
    }
  }
  QLocale::setDefault(before);
}

TEST(LocaleNumbers, FormatAndParseInTheUsersLocale) {
  struct TCase {
    QLocale Locale;
    const char* Formatted;  // 3.0852 with three decimals
    const char* Large;
    const char* Typed;
    double Parsed;
  };
  const TCase cases[] = {
      {QLocale(QLocale::French, QLocale::France), "3,085", "50000,0", " -12,5 ", -12.5},
      {QLocale(QLocale::English, QLocale::UnitedStates), "3.085", "50000.0", "-12.5", -12.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Formatted);
    QLocale::setDefault(c.Locale);
    EXPECT_EQ(FormatFixed(3.0852, 3), c.Formatted);
    EXPECT_EQ(FormatFixed(50000.0, 1), c.Large);  // no digit grouping
    EXPECT_EQ(StrToFloat(c.Typed), c.Parsed);
    for (const char* bad : {"", "-", "abc", "1,2,3"}) {
      SCOPED_TRACE(bad);
      EXPECT_THROW(StrToFloat(bad), EConvertError);
    }
  }
  QLocale::setDefault(QLocale::c());
}

TEST(ComboBox, ItemsKeepTheSelectionAndAnIndexChangeFiresOnce) {
  auto form = MakeForm();
  TComboBox* box = form->cbA;
  box->AddItem("Carte son 1");
  box->AddItem("Carte son 2");
  EXPECT_EQ(box->Count(), 2);
  EXPECT_EQ(box->Item(1), "Carte son 2");
  EXPECT_THROW(box->Item(-1), ERangeError);
  EXPECT_THROW(box->Item(2), ERangeError);
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_TRUE(form->Calls.empty());

  struct TStep {
    int Write;
    int Expected;
    bool Fires;
  };
  for (const TStep& s : {TStep{0, 0, true}, TStep{0, 0, false}, TStep{1, 1, true}, TStep{7, -1, true},
                         TStep{-1, -1, false}}) {
    SCOPED_TRACE(s.Write);
    form->Calls.clear();
    box->SetItemIndex(s.Write);
    EXPECT_EQ(box->ItemIndex(), s.Expected);
    EXPECT_EQ(form->Calls.size(), s.Fires ? 1u : 0u);
  }
  // The user picking an item.
  form->Calls.clear();
  static_cast<QComboBox*>(box->Widget())->setCurrentIndex(1);
  EXPECT_EQ(form->Calls, (std::vector<TCall>{{"cbAChange", "cbA"}}));
  // A box without a bound event stays inert.
  EXPECT_FALSE(form->cbQuiet->OnChange);
  form->cbQuiet->AddItem("x");
  form->cbQuiet->SetItemIndex(0);
  EXPECT_EQ(form->Calls.size(), 1u);
}

TEST(CornerButton, CarriesTagAndTextBoldChangesOnlyTheWeightAndAClickReachesTheHandler) {
  auto form = MakeForm();
  form->Show();
  TCornerButton* b = form->btnA;
  EXPECT_EQ(b->Tag(), -24);
  EXPECT_EQ(b->Text(), "Bouton");
  EXPECT_EQ(b->CornerRadius(), 3);
  EXPECT_EQ(b->FontStyle(), TFontStyle::fsNormal);
  const QFont normal = b->Widget()->font();
  b->SetFontStyle(TFontStyle::fsBold);
  EXPECT_EQ(b->FontStyle(), TFontStyle::fsBold);
  EXPECT_TRUE(b->Widget()->font().bold());
  EXPECT_EQ(b->Widget()->font().family(), normal.family());
  EXPECT_EQ(b->Widget()->font().pointSizeF(), normal.pointSizeF());
  b->SetFontStyle(TFontStyle::fsNormal);
  EXPECT_FALSE(b->Widget()->font().bold());

  QTest::mouseClick(b->Widget(), Qt::LeftButton);
  QTest::mouseClick(form->imgA->Widget(), Qt::LeftButton);
  EXPECT_EQ(form->Calls, (std::vector<TCall>{{"btnAClick", "btnA"}, {"imgAClick", "imgA"}}));
  EXPECT_EQ(form->imgA->Picture(), "sine");
}

TEST(SegmentGauge, AWriteClampsToItsRangeAndShowsItsDecimals) {
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    const char* Gauge;
    double Write;
    double Value;
    const char* Text;
  };
  const TCase cases[] = {
      {"edA", -18.04, -18.04, "-18.0"}, {"edA", 5.0, 0.0, "0.0"},          {"edA", -200.0, -144.0, "-144.0"},
      {"edA", -inf, -144.0, "-144.0"},  {"edA", -0.01, -0.01, "0.0"},      {"edV", 0.7746, 0.7746, "0.775"},
      {"edV", 150.0, 100.0, "100.000"}, {"edV", -1.0, 0.0, "0.000"},
  };
  auto form = MakeForm();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Gauge) + " <- " + std::to_string(c.Write));
    auto* g = form->FindControl<TDvSegmentGauge>(c.Gauge);
    g->SetValue(c.Write);
    EXPECT_EQ(g->Value(), c.Value);
    EXPECT_EQ(g->Text(), c.Text);
  }
  // The digit count has a position for the sign unless there is none.
  EXPECT_EQ(static_cast<QLCDNumber*>(form->edV->Widget())->digitCount(), 5);
  EXPECT_EQ(static_cast<QLCDNumber*>(form->edA->Widget())->digitCount(), form->edA->DigitCount() + 1);
  EXPECT_TRUE(form->Calls.empty());  // gauges fire nothing
}

TEST(Led, LightsInItsActiveColourAndDimsToItsInactiveOne) {
  auto form = MakeForm();
  TDvLed* led = form->ledA;
  EXPECT_EQ(led->Width(), 12);
  EXPECT_EQ(led->Height(), 12);
  EXPECT_EQ(led->ActiveColor(), TAlphaColors::Red);
  EXPECT_EQ(led->OuterBevel(), TDvBevel::bvNone);
  auto centre = [&] { return led->Widget()->grab().toImage().pixelColor(6, 6).rgba(); };
  EXPECT_FALSE(led->Value());
  EXPECT_EQ(centre(), led->InactiveColor());
  led->SetValue(true);
  EXPECT_EQ(centre(), TAlphaColors::Red);
}

TEST(ProgressBar, TakesValueAndRangeThroughItsPinFromAnyThreadAndClampsToTheRange) {
  auto form = MakeForm();
  TDvProgressBar* bar = form->vuA;
  auto* widget = static_cast<QProgressBar*>(bar->Widget());
  // Before any range arrives, 0..100.
  bar->SetValue(-144.0);
  EXPECT_EQ(bar->Value(), 0.0);

  TComponentPtr<TLockComponent> meter(TLockComponent::Create<TLockComponent>(nullptr));
  auto source = TLkRealRangedSourcePin::CreateLock(meter.get(), meter->LockIntf(), nullptr);
  ASSERT_TRUE(source->Connect(bar->InputPin()));
  EXPECT_EQ(bar->InputPin()->Name(), "InputPin");

  struct TCase {
    double Value;
    double Shown;
  };
  const double lo = -90.309, hi = 6.0206;
  for (const TCase& c : {TCase{-20.0, -20.0}, TCase{9.0, hi}, TCase{-120.0, lo}}) {
    SCOPED_TRACE(c.Value);
    std::thread meterThread([&] { source->SubmitValueRange(c.Value, lo, hi); });
    meterThread.join();
    EXPECT_EQ(bar->Value(), c.Shown);
    EXPECT_EQ(bar->Min(), lo);
    EXPECT_EQ(bar->Max(), hi);
    const int expected = static_cast<int>(std::lround((c.Shown - lo) / (hi - lo) * 1000));
    EXPECT_TRUE(PumpUntil([&] { return widget->value() == expected; })) << widget->value();
  }
  // A write clamps to the range last received: empty at -144.
  bar->SetValue(-20.0);
  bar->SetValue(-144.0);
  EXPECT_EQ(bar->Value(), lo);
  EXPECT_EQ(bar->Position(), 0.0);
  EXPECT_EQ(widget->value(), 0);
  source->Disconnect();
}

TEST(Label, KeepsItsText) {
  auto form = MakeForm();
  EXPECT_EQ(form->lblA->Text(), "Libellé");
  form->lblA->SetText("Sortie audio : Carte");
  EXPECT_EQ(form->lblA->Text(), "Sortie audio : Carte");
}

}  // namespace
}  // namespace velmora::guitest
