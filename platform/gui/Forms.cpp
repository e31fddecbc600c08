/*
 * Runs the Qt side of the forms and of the application. TForm::Load builds the window from the
 * form's description, creates a control for each hosted widget, binds events, and checks that the
 * declared fields and every handler slot match what the form publishes; DoCreate then completes
 * loading and fires OnCreate. Widget signals reach the form's methods through
 * TFormWidget::Dispatch and CallMethod, and exceptions from handlers either travel back through
 * the emitting call (RelayEmit) or are shown by Application.HandleException. TApplication owns the
 * QApplication, an eventfd counter that any thread writes to wake the GUI thread so it drains the
 * main-thread queue, and the forms, which Done frees in reverse order before Qt is torn down.
 */
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMetaObject>
#include <QSocketNotifier>
#include <sys/eventfd.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <utility>

#include "platform/gui/QtControls.h"
#include "platform/runtime/MainThreadExecute.h"
#include "platform/runtime/SysUtils.h"

namespace velmora {

// The single application object that the entry points below report to.
TApplication Application;

namespace {

// The program takes no command line; Qt gets its name only.
int gArgc = 1;
// QApplication keeps references to argc and argv, so these are globals that outlive it.
char gArg0[] = "velmora";
char* gArgv[] = {gArg0, nullptr};

// Null before Initialize and after Done; ShowBox and TForm::Load test it.
QApplication* gQtApp = nullptr;

// The wake hook may run on any thread, also while the GUI ends. It only
// writes to an event counter that the GUI thread watches: no Qt call is
// made off the GUI thread.
std::mutex gWakeMutex;
int gWakeFd = -1;  // under gWakeMutex
QSocketNotifier* gWakeNotifier = nullptr;

void WakeMainThread() {
  std::lock_guard<std::mutex> lock(gWakeMutex);
  if (gWakeFd < 0) return;
  const std::uint64_t one = 1;
  // Several wakes before a pump add up in the counter and cost a single pump; the write's result
  // is not checked.
  [[maybe_unused]] const auto n = ::write(gWakeFd, &one, sizeof one);
}

void PumpMainThreadQueue() {
  std::uint64_t count = 0;
  // Reading resets the eventfd counter to zero and clears the notifier's readable state; doing it
  // before processing means any wake made during processing triggers another pump.
  [[maybe_unused]] const auto n = ::read(gWakeFd, &count, sizeof count);
  try {
    ProcessMainThreadQueue();
  } catch (...) {
    // The calls behind the one that raised run on the next pump.
    WakeMainThread();
    // The wake is written before the error is shown, because the message box runs its own event
    // loop, in which the remaining calls can then run.
    Application.HandleException(std::current_exception());
  }
}

std::string ExceptionMessage(std::exception_ptr AError) {
  try {
    std::rethrow_exception(AError);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    // Exceptions not derived from std::exception get this fixed text.
    return "Unknown exception";
  }
}

// Counts the RelayEmit calls open on this thread; tRelayError holds the first exception caught
// within the innermost one.
thread_local int tRelayDepth = 0;
thread_local std::exception_ptr tRelayError;

void ShowBox(QMessageBox::Icon AIcon, const std::string& AText) {
  // Before Initialize or after Done there is no Qt, so the message goes to standard error.
  if (!gQtApp) {
    std::cerr << AText << '\n';
    return;
  }
  // The box is modal, parented to the active window and titled after Application.Title.
  QMessageBox box(AIcon, qtw::ToQString(Application.Title()), qtw::ToQString(AText), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

}  // namespace

// ---- entries from Qt -------------------------------------------------------------

namespace qtw {

void GuardedEntry(const std::function<void()>& AProc) {
  try {
    AProc();
  } catch (...) {
    // Exceptions are reported here instead of unwinding through Qt's event loop.
    Application.HandleException(std::current_exception());
  }
}

void RelayEmit(const std::function<void()>& AEmit) {
  // The outer call's pending error is set aside, so nested relays each collect only their own.
  std::exception_ptr outer = std::exchange(tRelayError, nullptr);
  ++tRelayDepth;
  try {
    AEmit();
  } catch (...) {
    // Only the first exception is kept; one stored earlier by RelayException wins over one thrown
    // by the emit itself.
    if (!tRelayError) tRelayError = std::current_exception();
  }
  --tRelayDepth;
  // The outer error is restored before rethrowing, so a handler that raises inside Dispatch
  // surfaces at this call's caller.
  std::exception_ptr error = std::exchange(tRelayError, outer);
  if (error) std::rethrow_exception(error);
}

void RelayException(std::exception_ptr AError) {
  if (tRelayDepth > 0) {
    if (!tRelayError) tRelayError = AError;
  } else {
    // Outside any RelayEmit the error is shown at once.
    Application.HandleException(AError);
  }
}

}  // namespace qtw

// ---- TForm -----------------------------------------------------------------------

TForm::TForm(TLockComponent* AOwner, TFormDescription ADescription)
    : TLockComponent(AOwner), FDescription(std::move(ADescription)) {}

TForm::~TForm() {
  // The components the form owns are freed after BeforeDestruction and may
  // queue calls for the form until they are gone (an output whose device
  // fails to close reports it to the form's handler): those go too, before
  // the form does.
  DropMainThreadCallsOf(this);
  // The window belongs to the form and goes only after the queued calls are dropped.
  delete FWindow;
}

void TForm::BeforeDestruction() {
  // Calls the form queued for the main thread die with it.
  DropMainThreadCallsOf(this);
  // The close-query wrapper captures this form, so both events are cleared before teardown goes
  // on.
  OnCreate = {};
  OnCloseQuery = {};
  if (auto* w = static_cast<qtw::TFormWidget*>(FWindow)) {
    // The window is detached before it is hidden, so the hide and any later window event do not
    // reach a form being freed.
    w->DetachForm();
    w->hide();
  }
}

void TForm::Load() {
  // Both description callbacks and an initialized application are required before anything is
  // built.
  if (!FDescription.CreateWindow || !FDescription.SetupUi) throw Exception("The form has no description");
  if (!gQtApp) throw Exception("The application is not initialized");
  BeginLoading();
  auto* window = static_cast<qtw::TFormWidget*>(FDescription.CreateWindow(this));
  FWindow = window;
  FDescription.SetupUi(window);
  // A form with no name takes the window's object name.
  if (Name().empty()) SetName(qtw::FromQString(window->objectName()));

  // Border: a single border cannot be resized; the border icons say which
  // title bar buttons there are.
  const QString style = window->property("BorderStyle").toString();
  const QString icons = window->property("BorderIcons").toString();
  // Min and max size become equal, which is how Resizable later reports false.
  if (style == "bsSingle") window->setFixedSize(window->size());
  // With no border icons given, Qt's default window flags stay. With "biSystemMenu,biMinimize" the
  // window gets a close and a minimize button but no maximize.
  if (!icons.isEmpty()) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.contains("biSystemMenu")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons.contains("biMinimize")) flags |= Qt::WindowMinimizeButtonHint;
    if (icons.contains("biMaximize") && style != "bsSingle") flags |= Qt::WindowMaximizeButtonHint;
    window->setWindowFlags(flags);
  }

  std::vector<qtw::TControlHost*> hosts;
  // Two passes: every control is created and named before any host binds its events.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    auto* host = dynamic_cast<qtw::TControlHost*>(w);
    // Widgets without a host, such as the inner parts of composite widgets, get no control.
    if (!host) continue;
    TControl* control = host->CreateControl(this);
    control->SetName(qtw::FromQString(w->objectName()));
    hosts.push_back(host);
  }
  for (auto* host : hosts) host->BindEvents();
  OnCreate = qtw::BoundEvent(window, &qtw::TFormWidget::OnCreate);
  // The wrapper is installed only when something is connected to the signal; otherwise CloseQuery
  // finds no handler and returns true.
  if (window->HasReceivers(QMetaMethod::fromSignal(&qtw::TFormWidget::OnCloseQuery))) {
    OnCloseQuery = [this, window](TLockComponent*, bool& ACanClose) {
      // During the emit, FCanClose points at the caller's flag, so a close-query method reached
      // through CallMethod writes into it; the outer pointer is restored for nesting, also on an
      // exception.
      bool* outer = std::exchange(FCanClose, &ACanClose);
      try {
        qtw::RelayEmit([window] { emit window->OnCloseQuery(); });
      } catch (...) {
        FCanClose = outer;
        throw;
      }
      FCanClose = outer;
    };
  }

  for (auto& f : FFields)
    if (!f.Assign(FindComponent(f.Name)))
      throw Exception(Format("The form %s has no control %s of the expected class", Name(), f.Name));
  for (auto& n : HandlerNames())
    if (!FMethods.count(n)) throw Exception(Format("The form %s publishes no method %s", Name(), n));

  LoadComponents();
}

void TForm::DoCreate() {
  // Each component gets Loaded before the form does, and OnCreate fires last, with its exceptions
  // reported rather than propagated.
  for (auto* c : Components()) c->Loaded();
  Loaded();
  qtw::GuardedEntry([this] { FireEvent(OnCreate, this); });
}

std::vector<std::string> TForm::HandlerNames() const {
  std::vector<std::string> names;
  // Before Load there is no window and so no names.
  if (auto* w = static_cast<qtw::TFormWidget*>(FWindow))
    for (auto& s : w->HandlerSlots()) names.push_back(qtw::FromQString(s));
  return names;
}

std::vector<TControl*> TForm::Controls() const {
  std::vector<TControl*> controls;
  for (auto* c : Components())
    if (auto* control = dynamic_cast<TControl*>(c)) controls.push_back(control);
  return controls;
}

// Publishing a name again replaces the earlier method.
void TForm::Publish(const std::string& AName, TNotifyEvent AMethod) { FMethods[AName] = std::move(AMethod); }
void TForm::Publish(const std::string& AName, TCloseQueryEvent AMethod) { FMethods[AName] = std::move(AMethod); }

void TForm::CallMethod(const std::string& AName, TLockComponent* ASender) {
  auto it = FMethods.find(AName);
  if (it == FMethods.end()) throw Exception(Format("The form %s publishes no method %s", Name(), AName));
  if (auto* m = std::get_if<TNotifyEvent>(&it->second)) {
    if (*m) (*m)(ASender);
  } else if (auto* q = std::get_if<TCloseQueryEvent>(&it->second)) {
    bool canClose = true;
    // Outside a close query the flag is a local that is discarded after the call.
    if (*q) (*q)(ASender, FCanClose ? *FCanClose : canClose);
  }
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// Without a window these return empty, zero or false, or do nothing.
std::string TForm::Caption() const { return FWindow ? qtw::FromQString(FWindow->windowTitle()) : std::string(); }
void TForm::SetCaption(const std::string& AValue) {
  if (FWindow) FWindow->setWindowTitle(qtw::ToQString(AValue));
}
int TForm::ClientWidth() const { return FWindow ? FWindow->width() : 0; }
int TForm::ClientHeight() const { return FWindow ? FWindow->height() : 0; }
bool TForm::Resizable() const { return FWindow && FWindow->minimumSize() != FWindow->maximumSize(); }
bool TForm::HasMinimizeButton() const { return FWindow && FWindow->windowFlags().testFlag(Qt::WindowMinimizeButtonHint); }
bool TForm::HasMaximizeButton() const { return FWindow && FWindow->windowFlags().testFlag(Qt::WindowMaximizeButtonHint); }
void TForm::Show() {
  if (FWindow) FWindow->show();
}
void TForm::Close() {
  if (FWindow) FWindow->close();
}
bool TForm::Visible() const { return FWindow && FWindow->isVisible(); }

// ---- TApplication -----------------------------------------------------------------

void TApplication::Initialize() {
  if (gQtApp) return;
  gQtApp = new QApplication(gArgc, gArgv);
  // The last window closing does not quit; FormClosed ends the loop when the main form closes.
  QApplication::setQuitOnLastWindowClosed(false);
  // The calling thread becomes the main thread that IsMainThread and the queue refer to.
  SetMainThread();
  {
    std::lock_guard<std::mutex> lock(gWakeMutex);
    gWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (gWakeFd < 0) throw Exception("Cannot create the main thread's wake counter");
  }
  // The notifier lives on the GUI thread and fires there whenever the counter is nonzero.
  gWakeNotifier = new QSocketNotifier(gWakeFd, QSocketNotifier::Read);
  QObject::connect(gWakeNotifier, &QSocketNotifier::activated, [] { PumpMainThreadQueue(); });
  SetMainThreadWakeHook(&WakeMainThread);
  // Calls queued before the GUI started.
  WakeMainThread();
}

bool TApplication::Initialized() const { return gQtApp != nullptr; }

void TApplication::Run() {
  Initialize();
  // Only the factories not yet run make forms, and the first form made becomes the main form
  // unless one is already set.
  for (std::size_t i = FForms.size(); i < FFormFactories.size(); ++i) {
    TForm* form = FFormFactories[i]();
    FForms.push_back(form);
    if (!FMainForm) FMainForm = form;
  }
  // With no main form, Run returns without entering the event loop.
  if (!FMainForm) return;
  FMainForm->Show();
  QApplication::exec();
}

void TApplication::Done() {
  // Forms are freed in reverse order of creation.
  for (auto it = FForms.rbegin(); it != FForms.rend(); ++it) (*it)->Free();
  FForms.clear();
  for (auto& clear : FFormRefs) clear();
  FFormRefs.clear();
  FFormFactories.clear();
  FMainForm = nullptr;
  if (!gQtApp) return;
  // The hook is removed and the descriptor closed under the mutex, so a concurrent WakeMainThread
  // either writes before the close or finds -1.
  SetMainThreadWakeHook({});
  delete gWakeNotifier;
  gWakeNotifier = nullptr;
  {
    std::lock_guard<std::mutex> lock(gWakeMutex);
    ::close(gWakeFd);
    gWakeFd = -1;
  }
  // QApplication is deleted only after the forms and the notifier are gone.
  delete gQtApp;
  gQtApp = nullptr;
}

void TApplication::ProcessMessages() {
  if (gQtApp) QApplication::processEvents();
}

void TApplication::HandleException(std::exception_ptr AError) {
  if (!AError) return;
  if (!IsMainThread()) {
    // From another thread the error is queued, under no key, to be shown on the main thread.
    MainThreadExecutor().Execute(nullptr, true, [AError] { Application.HandleException(AError); }, false);
    return;
  }
  const std::string message = ExceptionMessage(AError);
  try {
    ShowBox(QMessageBox::Critical, message);
  } catch (...) {
    std::cerr << message << '\n';
  }
}

std::string TApplication::Title() const { return FMainForm ? FMainForm->Caption() : std::string("Velmora"); }

void TApplication::FormClosed(TForm* AForm) {
  // Only closing the main form ends the event loop; other forms just close.
  if (AForm && AForm == FMainForm && gQtApp) QCoreApplication::exit(0);
}

void ShowMessage(const std::string& AText) {
  if (!IsMainThread()) {
    // From another thread the message is queued and shown on the main thread.
    MainThreadExecutor().Execute(nullptr, true, [AText] { ShowMessage(AText); }, false);
    return;
  }
  ShowBox(QMessageBox::NoIcon, AText);
}

// ---- the form window --------------------------------------------------------------

namespace qtw {

// A window with no parent, so it is a top-level window.
TFormWidget::TFormWidget(TForm* AForm) : QWidget(nullptr), FForm(AForm) {}

QStringList TFormWidget::HandlerSlots() const {
  QStringList names;
  const QMetaObject* mo = metaObject();
  // Only slots declared below TFormWidget count, so the slots of QWidget and of TFormWidget itself
  // are left out.
  for (int i = TFormWidget::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
    QMetaMethod m = mo->method(i);
    if (m.methodType() == QMetaMethod::Slot) names << QString::fromLatin1(m.name());
  }
  return names;
}

TLockComponent* TFormWidget::SenderComponent(QObject* ASender) const {
  if (ASender == this) return FForm;
  if (auto* host = dynamic_cast<TControlHost*>(ASender)) return host->Control();
  return nullptr;
}

void TFormWidget::Dispatch(const char* AName) {
  if (!FForm) return;
  // QObject::sender is null when no signal called this, and the method then gets a null sender.
  TLockComponent* sender = SenderComponent(QObject::sender());
  try {
    FForm->CallMethod(AName, sender);
  } catch (...) {
    // Inside a RelayEmit the error goes back to the emitter; otherwise it is shown at once.
    RelayException(std::current_exception());
  }
}

void TFormWidget::closeEvent(QCloseEvent* AEvent) {
  // With a form, canClose starts false, so a CloseQuery that raises leaves the window open;
  // without a form the close is simply accepted.
  bool canClose = FForm == nullptr;
  if (FForm) GuardedEntry([&] { canClose = FForm->CloseQuery(); });
  if (!canClose) {
    AEvent->ignore();
    return;
  }
  AEvent->accept();
  if (FForm) Application.FormClosed(FForm);
}

}  // namespace qtw

}  // namespace velmora
