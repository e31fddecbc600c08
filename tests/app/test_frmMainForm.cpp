// The shipped main window form: every control with its place, texts,
// ranges, initial values, tags, colours and handler binding; every text
// fully visible; and a picture of the window left in the build folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frmMain_form.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DvControls.h"
#include "platform/gui/Forms.h"
#include "tests/platform/gui/GuiTestSupport.h"

namespace velmora {
namespace {

const std::vector<std::string> kHandlers = {
    "FormCreate",
    "FormCloseQuery",
    "SvAudioOut1Error",
    "btnTesselStartClick",
    "btnSignalGenFreq44kClick",
    "btnSignalGenBits8Click",
    "btnSignalGenFreq100HzClick",
    "btnSignalGenLevel0dbClick",
    "imgShapeSinusClick",
    "cbLstAudioOutDevicesChange",
    "seSignalGenFreqChange",
    "seRefLevelDbfsChange",
    "seRefLevelDbfsTyping",
    "seRefLevelDbuChange",
    "seRefLevelDbvChange",
    "seRefLevelVrmsChange",
    "seSignalGenLevelDbfsChange",
    "seSignalGenLevelDbuChange",
    "seSignalGenLevelDbvChange",
    "seSignalGenLevelVrmsChange",
};

// The shipped form with every handler name published as a recorder.
class TRecordingMainForm : public TForm {
 public:
  explicit TRecordingMainForm(TLockComponent* AOwner) : TForm(AOwner, FormDescription_frmMain()) {
    for (const auto& name : kHandlers) {
      if (name == "FormCloseQuery")
        Publish(name, TCloseQueryEvent([this, name](TLockComponent* s, bool&) { Record(name, s); }));
      else
        Publish(name, TNotifyEvent([this, name](TLockComponent* s) { Record(name, s); }));
    }
  }
  std::string LastHandler, LastSender;
  int CallCount = 0;

 private:
  void Record(const std::string& AName, TLockComponent* ASender) {
    LastHandler = AName;
    LastSender = ASender ? ASender->Name() : "";
    ++CallCount;
  }
};

class MainForm : public ::testing::Test {
 protected:
  void SetUp() override { FForm.reset(TForm::CreateForm<TRecordingMainForm>(nullptr)); }

  template <typename C>
  C* Control(const std::string& AName) {
    C* c = FForm->FindControl<C>(AName);
    EXPECT_NE(c, nullptr) << AName;
    return c;
  }
  // Checks the place of a control inside its panel.
  void ExpectPlace(TControl* AControl, const char* APanel, int AX, int AY, int AW, int AH) {
    ASSERT_NE(AControl, nullptr);
    SCOPED_TRACE(AControl->Name());
    EXPECT_EQ(AControl->Widget()->parentWidget()->objectName().toStdString(), APanel);
    EXPECT_EQ(AControl->Left(), AX);
    EXPECT_EQ(AControl->Top(), AY);
    if (AW) {
      EXPECT_EQ(AControl->Width(), AW);
    }
    if (AH) {
      EXPECT_EQ(AControl->Height(), AH);
    }
  }
  // Fires AEvent as the control would and checks which handler it reached.
  void ExpectBinding(TControl* AControl, const TNotifyEvent& AEvent, const std::string& AHandler) {
    SCOPED_TRACE(AControl->Name() + " -> " + AHandler);
    if (AHandler.empty()) {
      EXPECT_FALSE(AEvent);
      return;
    }
    ASSERT_TRUE(AEvent);
    const int before = FForm->CallCount;
    AEvent(AControl);
    EXPECT_EQ(FForm->CallCount, before + 1);
    EXPECT_EQ(FForm->LastHandler, AHandler);
    EXPECT_EQ(FForm->LastSender, AControl->Name());
  }

  guitest::TFormPtr<TRecordingMainForm> FForm;
};

TEST_F(MainForm, WindowCaptionSizeBorderAndHandlerNames) {
  EXPECT_EQ(FForm->Name(), "fmMain");
  EXPECT_EQ(FForm->Caption(), "Velmora");
  EXPECT_EQ(FForm->ClientWidth(), 666);
  EXPECT_EQ(FForm->ClientHeight(), 473);
  EXPECT_FALSE(FForm->Resizable());
  EXPECT_TRUE(FForm->HasMinimizeButton());
  EXPECT_FALSE(FForm->HasMaximizeButton());
  auto names = FForm->HandlerNames();
  std::sort(names.begin(), names.end());
  auto expected = kHandlers;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // The create event ran on loading; closing asks the close handler.
  EXPECT_EQ(FForm->LastHandler, "FormCreate");
  EXPECT_EQ(FForm->LastSender, "fmMain");
  FForm->Show();
  FForm->Close();
  EXPECT_EQ(FForm->LastHandler, "FormCloseQuery");
}

TEST_F(MainForm, PanelsAndLabels) {
  struct TPanelRow {
    const char* Name;
    int X, Y, W, H;
  };
  for (const auto& p : {TPanelRow{"Panel1", 16, 16, 633, 89}, TPanelRow{"Panel2", 16, 112, 633, 129},
                        TPanelRow{"Panel3", 16, 248, 633, 209}})
    ExpectPlace(Control<TPanel>(p.Name), "fmMain", p.X, p.Y, p.W, p.H);

  struct TLabelRow {
    const char* Name;
    const char* Panel;
    int X, Y, W, H;
    const char* Text;
    bool Heading;  // bold blue
  };
  const TLabelRow labels[] = {
      {"Label12", "Panel1", 8, 8, 0, 0, "Interface audio", true},
      {"lblAudioDevName", "Panel1", 296, 12, 321, 17, "Sortie audio :", false},
      {"Label13", "Panel2", 8, 8, 273, 17, "Référence / correspondances niveaux", true},
      {"lblRef", "Panel2", 320, 8, 297, 17, "0 dBFS <=> X Vrms", false},
      {"Label14", "Panel3", 8, 8, 0, 0, "Générateur audio", true},
  };
  for (const auto& l : labels) {
    SCOPED_TRACE(l.Name);
    auto* label = Control<TLabel>(l.Name);
    ExpectPlace(label, l.Panel, l.X, l.Y, l.W, l.H);
    EXPECT_EQ(label->Text(), l.Text);
    EXPECT_EQ(label->Bold(), l.Heading);
    if (l.Heading) {
      EXPECT_EQ(label->FontColor(), TAlphaColors::Blue);
    }
  }
}

TEST_F(MainForm, CornerButtons) {
  struct TRow {
    const char* Name;
    const char* Panel;
    int X, Y, W, H;
    const char* Text;
    int Tag;
    const char* Handler;
  };
  const TRow rows[] = {
      {"btnSignalGenFreq44k", "Panel1", 16, 32, 65, 25, "44,1 kHz", 44100, "btnSignalGenFreq44kClick"},
      {"btnSignalGenFreq48k", "Panel1", 80, 32, 65, 25, "48 kHz", 48000, "btnSignalGenFreq44kClick"},
      {"btnSignalGenFreq96k", "Panel1", 16, 56, 65, 25, "96 kHz", 96000, "btnSignalGenFreq44kClick"},
      {"btnSignalGenFreq192k", "Panel1", 80, 56, 65, 25, "192 kHz", 192000, "btnSignalGenFreq44kClick"},
      {"btnSignalGenBits8", "Panel1", 160, 32, 57, 25, "8 bits", 8, "btnSignalGenBits8Click"},
      {"btnSignalGenBits16", "Panel1", 216, 32, 57, 25, "16 bits", 16, "btnSignalGenBits8Click"},
      {"btnSignalGenBits24", "Panel1", 160, 56, 57, 25, "24 bits", 24, "btnSignalGenBits8Click"},
      {"btnSignalGenBits32", "Panel1", 216, 56, 57, 25, "32 bits", 32, "btnSignalGenBits8Click"},
      {"btnTesselStart", "Panel3", 16, 49, 37, 30, "ON", 0, "btnTesselStartClick"},
      {"btnSignalGenFreq100Hz", "Panel3", 384, 24, 65, 22, "100 Hz", 100, "btnSignalGenFreq100HzClick"},
      {"btnSignalGenFreq1kHz", "Panel3", 384, 48, 65, 22, "1 kHz", 1000, "btnSignalGenFreq100HzClick"},
      {"btnSignalGenFreq10kHz", "Panel3", 384, 72, 65, 22, "10 kHz", 10000, "btnSignalGenFreq100HzClick"},
      {"btnSignalGenLevelm24db", "Panel3", 480, 24, 65, 22, "-24 dBFS", -24, "btnSignalGenLevel0dbClick"},
      {"btnSignalGenLevelm12db", "Panel3", 544, 24, 65, 22, "-12 dBFS", -12, "btnSignalGenLevel0dbClick"},
      {"CornerButton2", "Panel3", 480, 48, 65, 22, "-20 dBFS", -20, "btnSignalGenLevel0dbClick"},
      {"btnSignalGenLevelm6db", "Panel3", 544, 48, 65, 22, "-6 dBFS", -6, "btnSignalGenLevel0dbClick"},
      {"CornerButton1", "Panel3", 480, 72, 65, 22, "-18 dBFS", -18, "btnSignalGenLevel0dbClick"},
      {"btnSignalGenLevel0db", "Panel3", 544, 72, 65, 22, "0 dBFS", 0, "btnSignalGenLevel0dbClick"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    auto* b = Control<TCornerButton>(r.Name);
    ASSERT_NE(b, nullptr);
    ExpectPlace(b, r.Panel, r.X, r.Y, r.W, r.H);
    EXPECT_EQ(b->Text(), r.Text);
    EXPECT_EQ(b->Tag(), r.Tag);
    EXPECT_EQ(b->CornerRadius(), 3);
    EXPECT_EQ(b->FontStyle(), TFontStyle::fsNormal);
    ExpectBinding(b, b->OnClick, r.Handler);
  }
}

TEST_F(MainForm, SpinBoxesGaugesAndTheirCaptions) {
  struct TRow {
    const char* Panel;
    int X, Y, W;  // the gauge; the box lies 40 below, its caption 20 above
    const char* Gauge;
    double GMin, GMax;
    int GDecimals, GDigits;  // 0: the control's default
    bool NoSign;
    double GValue;
    bool Aquamarine;
    const char* Caption;
    const char* Box;
    float BMin, BMax;
    int BDecimals;
    float BValue;
    const char* OnChange;
    const char* OnTyping;
  };
  const TRow rows[] = {
      {"Panel2", 16, 56, 137, "edRefLevelDbfs", -144, 0, 1, 0, false, -12.0, true, "Niveau Ref. (dBFS)",
       "seRefLevelDbfs", -144, 0, 1, -12.0f, "seRefLevelDbfsChange", "seRefLevelDbfsTyping"},
      {"Panel2", 192, 56, 137, "edRefLevelDbu", -144, 50, 1, 0, false, 0.0, true, "Niveau Ref. (dBu)", "seRefLevelDbu",
       -144, 50, 1, 0.0f, "seRefLevelDbuChange", ""},
      {"Panel2", 336, 56, 137, "edRefLevelDbv", -144, 50, 1, 0, false, -2.2, true, "Niveau Ref. (dBV)", "seRefLevelDbv",
       -144, 50, 1, -2.2f, "seRefLevelDbvChange", ""},
      {"Panel2", 480, 56, 137, "edRefLevelVrms", 0, 100, 3, 5, true, 0.775, true, "Niveau Ref. (Vrms)",
       "seRefLevelVrms", 0, 50, 3, 0.775f, "seRefLevelVrmsChange", ""},
      {"Panel3", 192, 32, 177, "edSignalGenFreq", 0, 50000, 1, 6, true, 1000.0, false, "Fréquence (Hz)",
       "seSignalGenFreq", 0, 50000, 1, 1000.0f, "seSignalGenFreqChange", ""},
      {"Panel3", 16, 136, 137, "edSignalGenLevelDbfs", -144, 0, 1, 0, false, -18.0, false, "Niveau (dBFS)",
       "seSignalGenLevelDbfs", -144, 0, 1, -18.0f, "seSignalGenLevelDbfsChange", ""},
      {"Panel3", 192, 136, 137, "edSignalGenLevelDbu", -144, 50, 1, 0, false, 0.0, false, "Niveau (dBu)",
       "seSignalGenLevelDbu", -144, 50, 1, 0.0f, "seSignalGenLevelDbuChange", ""},
      {"Panel3", 336, 136, 137, "edSignalGenLevelDbv", -144, 50, 1, 0, false, -2.2, false, "Niveau (dBV)",
       "seSignalGenLevelDbv", -144, 50, 1, -2.2f, "seSignalGenLevelDbvChange", ""},
      {"Panel3", 480, 136, 137, "edSignalGenLevelVrms", 0, 100, 3, 5, true, 0.775, false, "Niveau (Vrms)",
       "seSignalGenLevelVrms", 0, 50, 3, 0.775f, "seSignalGenLevelVrmsChange", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Gauge);
    auto* g = Control<TDvSegmentGauge>(r.Gauge);
    ASSERT_NE(g, nullptr);
    ExpectPlace(g, r.Panel, r.X, r.Y, r.W, 40);
    EXPECT_EQ(g->Min(), r.GMin);
    EXPECT_EQ(g->Max(), r.GMax);
    EXPECT_EQ(g->Decimals(), r.GDecimals);
    if (r.GDigits) {
      EXPECT_EQ(g->DigitCount(), r.GDigits);
    }
    EXPECT_EQ(g->NoSign(), r.NoSign);
    EXPECT_DOUBLE_EQ(g->Value(), r.GValue);
    if (r.Aquamarine) {
      EXPECT_EQ(g->SegmentColor(), TAlphaColors::Aquamarine);
      EXPECT_EQ(g->SegmentCenterColor(), TAlphaColors::Aqua);
    } else {
      EXPECT_NE(g->SegmentColor(), TAlphaColors::Aquamarine);
    }

    // The caption: a label of the same panel, 20 above the gauge.
    int captions = 0;
    for (auto* c : FForm->Controls())
      if (auto* l = dynamic_cast<TLabel*>(c))
        if (l->Text() == r.Caption && l->Left() == r.X && l->Top() == r.Y - 20 &&
            l->Widget()->parentWidget() == g->Widget()->parentWidget())
          ++captions;
    EXPECT_EQ(captions, 1) << r.Caption;

    auto* box = Control<TSpinBox>(r.Box);
    ASSERT_NE(box, nullptr);
    ExpectPlace(box, r.Panel, r.X, r.Y + 40, r.W, 22);
    EXPECT_EQ(box->Min(), r.BMin);
    EXPECT_EQ(box->Max(), r.BMax);
    EXPECT_EQ(box->Decimals(), r.BDecimals);
    EXPECT_EQ(box->Value(), r.BValue);
    ExpectBinding(box, box->OnChange, r.OnChange);
    ExpectBinding(box, box->OnTyping, r.OnTyping);
  }
}

TEST_F(MainForm, ComboBoxesImagesLedsAndTheLevelBar) {
  struct TComboRow {
    const char* Name;
    int Y;
    const char* Handler;
  };
  for (const auto& c : {TComboRow{"cbLstAudioOutDevices", 32, "cbLstAudioOutDevicesChange"},
                        TComboRow{"ComboBox2", 56, ""}}) {
    auto* box = Control<TComboBox>(c.Name);
    ASSERT_NE(box, nullptr);
    ExpectPlace(box, "Panel1", 296, c.Y, 321, 22);
    EXPECT_EQ(box->Count(), 0);
    EXPECT_EQ(box->ItemIndex(), -1);
    ExpectBinding(box, box->OnChange, c.Handler);
  }

  struct TImageRow {
    const char* Name;
    int X;
    const char* Picture;
  };
  for (const auto& i : {TImageRow{"imgShapeSinus", 64, "sine"}, TImageRow{"imgShapeTriangle", 100, "triangle"},
                        TImageRow{"imgShapeSquare", 136, "square"}}) {
    auto* img = Control<TImage>(i.Name);
    ASSERT_NE(img, nullptr);
    ExpectPlace(img, "Panel3", i.X, 48, 32, 32);
    EXPECT_EQ(img->Picture(), i.Picture);
    ExpectBinding(img, img->OnClick, "imgShapeSinusClick");
  }

  const TAlphaColor defaultLed = FForm->FindControl<TDvLed>("ledShapeSinus")->ActiveColor();
  struct TLedRow {
    const char* Name;
    int X;
    TAlphaColor Active;
    TAlphaColor Inactive;  // 0: the control's own
    bool Value;
    TDvBevel Outer, Inner;
  };
  const TLedRow leds[] = {
      {"LedOnOff", 29, TAlphaColors::Red, 0, false, TDvBevel::bvNone, TDvBevel::bvNone},
      {"ledShapeSinus", 74, defaultLed, 0xFF283328, true, TDvBevel::bvNone, TDvBevel::bvRaised},
      {"ledShapeTriangle", 110, TAlphaColors::Orange, 0xFF2D1E02, false, TDvBevel::bvNone, TDvBevel::bvRaised},
      {"ledShapeSquare", 146, TAlphaColors::Orange, 0xFF2D1E02, false, TDvBevel::bvNone, TDvBevel::bvRaised},
  };
  for (const auto& l : leds) {
    SCOPED_TRACE(l.Name);
    auto* led = Control<TDvLed>(l.Name);
    ASSERT_NE(led, nullptr);
    ExpectPlace(led, "Panel3", l.X, 81, 12, 12);
    EXPECT_EQ(led->ActiveColor(), l.Active);
    if (l.Inactive) {
      EXPECT_EQ(led->InactiveColor(), l.Inactive);
    }
    EXPECT_EQ(led->Value(), l.Value);
    EXPECT_EQ(led->OuterBevel(), l.Outer);
    EXPECT_EQ(led->InnerBevel(), l.Inner);
  }
  EXPECT_EQ(defaultLed, TAlphaColors::Lime);

  auto* bar = Control<TDvProgressBar>("vuSignalGenOutLevel");
  ASSERT_NE(bar, nullptr);
  ExpectPlace(bar, "Panel3", 103, 120, 50, 11);
  EXPECT_EQ(bar->InputPin()->Name(), "InputPin");
}

// Every label and button shows its whole text (buttons also in bold, as a
// selected rate or depth is shown); every box shows its widest value.
TEST_F(MainForm, EveryTextIsFullyVisible) {
  FForm->Show();
  for (auto* c : FForm->Controls()) {
    SCOPED_TRACE(c->Name());
    QWidget* w = c->Widget();
    if (auto* l = dynamic_cast<TLabel*>(c)) {
      const QFontMetrics fm(w->font());
      EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(l->Text())), w->contentsRect().width());
      EXPECT_LE(fm.height(), w->contentsRect().height());
    } else if (auto* b = dynamic_cast<TCornerButton*>(c)) {
      QFont bold = w->font();
      bold.setBold(true);
      const QFontMetrics fm(bold);
      EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(b->Text())) + 4, w->width() - 2);
      EXPECT_LE(fm.height(), w->height() - 2);
    } else if (auto* s = dynamic_cast<TSpinBox*>(c)) {
      auto* edit = w->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      const QFontMetrics fm(edit->font());
      for (double v : {static_cast<double>(s->Min()), static_cast<double>(s->Max())}) {
        const QString text = QLocale().toString(v, 'f', s->Decimals());
        EXPECT_LE(fm.horizontalAdvance(text) + 4, edit->width()) << text.toStdString();
      }
    }
  }
}

TEST_F(MainForm, LeavesAPictureOfTheWindowInTheBuildFolder) {
  FForm->Show();
  guitest::PumpUntil([&] { return FForm->Visible(); });
  QApplication::processEvents();
  const QString dir = QStringLiteral(VELMORA_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  const QPixmap shot = FForm->Window()->grab();
  EXPECT_EQ(shot.size(), QSize(666, 473));
  EXPECT_TRUE(shot.save(dir + "/fmMain.png"));
}

}  // namespace
}  // namespace velmora
