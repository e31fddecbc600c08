// Forms and the application object.
//
// A form is a window built from a compiled form description (a Qt Designer
// file): its widgets, one control per widget, owned by the form and named
// after it, and the handler bindings, made by name to the methods the form
// publishes. The application object runs the GUI on the calling thread,
// which becomes the program's main thread: calls queued for the main thread
// run from its event loop. An exception that a handler or a queued call
// lets escape is shown in a message box, and the program goes on.
#pragma once

#include <exception>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/runtime/LockComponent.h"
#include "platform/runtime/SysUtils.h"

class QWidget;

namespace velmora {

class TForm;

// A form description as the build compiles it from its Designer file.
struct TFormDescription {
  std::string Name;
  QWidget* (*CreateWindow)(TForm* AForm) = nullptr;
  void (*SetupUi)(QWidget* AWindow) = nullptr;
};

// (Sender, CanClose): CanClose arrives True; False keeps the window open.
using TCloseQueryEvent = std::function<void(TLockComponent* Sender, bool& CanClose)>;

class TForm : public TLockComponent {
 public:
  TForm(TLockComponent* AOwner, TFormDescription ADescription);

  // Makes a form of class T, builds it from its description and runs its
  // create event.
  template <typename T, typename... Args>
  static T* CreateForm(Args&&... args) {
    T* form = TLockComponent::Create<T>(std::forward<Args>(args)...);
    try {
      form->Load();
    } catch (...) {
      form->Free();
      throw;
    }
    form->DoCreate();
    return form;
  }

  std::string Caption() const;
  void SetCaption(const std::string& AValue);
  int ClientWidth() const;
  int ClientHeight() const;
  // Neither the user nor the window system can resize the window.
  bool Resizable() const;
  bool HasMinimizeButton() const;
  bool HasMaximizeButton() const;

  void Show();
  // Asks the window to close, as its close button does.
  void Close();
  bool Visible() const;

  // The control named AName, as class C; nil when there is none of that
  // class.
  template <typename C = TControl>
  C* FindControl(const std::string& AName) const {
    return dynamic_cast<C*>(FindComponent(AName));
  }
  std::vector<TControl*> Controls() const;

  // The handler slots of the description (one per handler name).
  std::vector<std::string> HandlerNames() const;

  TNotifyEvent OnCreate;
  TCloseQueryEvent OnCloseQuery;

  QWidget* Window() const { return FWindow; }

  // Called by the window's handler slots: the published method AName with
  // ASender (a control of the form, or the form).
  void CallMethod(const std::string& AName, TLockComponent* ASender);
  // Called by the window when the user or Close asks it to close; true when
  // it may.
  bool CloseQuery();

 protected:
  ~TForm() override;
  void BeforeDestruction() override;

  // Publishes a handler under AName, for the description's bindings.
  void Publish(const std::string& AName, TNotifyEvent AMethod);
  void Publish(const std::string& AName, TCloseQueryEvent AMethod);
  template <typename T>
  void Publish(const std::string& AName, void (T::*AMethod)(TLockComponent*)) {
    T* self = static_cast<T*>(this);
    Publish(AName, TNotifyEvent([self, AMethod](TLockComponent* s) { (self->*AMethod)(s); }));
  }
  template <typename T>
  void Publish(const std::string& AName, void (T::*AMethod)(TLockComponent*, bool&)) {
    T* self = static_cast<T*>(this);
    Publish(AName, TCloseQueryEvent([self, AMethod](TLockComponent* s, bool& c) { (self->*AMethod)(s, c); }));
  }
  // Publishes a handler of another kind (a component's event), for the
  // form's own bindings.
  template <typename F>
  void PublishEvent(const std::string& AName, F AMethod) {
    FMethods[AName] = std::any(std::move(AMethod));
  }
  // The handler published under AName as event type F; raises when there is
  // none of that type.
  template <typename F>
  F MethodAddress(const std::string& AName) const {
    auto it = FMethods.find(AName);
    if (it != FMethods.end())
      if (auto* a = std::get_if<std::any>(&it->second))
        if (auto* f = std::any_cast<F>(a)) return *f;
    throw Exception("The form " + Name() + " publishes no method " + AName + " of that kind");
  }
  // A published field: set to the control named AName when the form is
  // loaded (loading fails when there is none of class C).
  template <typename C>
  void PublishField(C*& AField, const std::string& AName) {
    FFields.push_back({AName, [&AField](TLockComponent* c) {
                         AField = dynamic_cast<C*>(c);
                         return AField != nullptr;
                       }});
  }
  // Runs after the controls exist and the fields are set, before the end of
  // loading: forms add their non-visual components and links here.
  virtual void LoadComponents() {}
  // The end of loading, then OnCreate.
  void DoCreate();

 private:
  void Load();

  struct TFieldBinding {
    std::string Name;
    std::function<bool(TLockComponent*)> Assign;
  };
  TFormDescription FDescription;
  QWidget* FWindow = nullptr;
  std::map<std::string, std::variant<TNotifyEvent, TCloseQueryEvent, std::any>> FMethods;
  std::vector<TFieldBinding> FFields;
  bool* FCanClose = nullptr;  // during OnCloseQuery
};

class TApplication {
 public:
  // Starts the GUI (Qt) on the calling thread, which becomes the main
  // thread; the main-thread queue is pumped from the event loop from now on.
  void Initialize();
  bool Initialized() const;

  // Registers a form class to be created into ARef when Run starts; the
  // first one registered is the main form.
  template <typename T>
  void CreateForm(T*& ARef) {
    FFormFactories.push_back([&ARef]() -> TForm* {
      ARef = TForm::CreateForm<T>(nullptr);
      return ARef;
    });
    FFormRefs.push_back([&ARef] { ARef = nullptr; });
  }
  // Creates the registered forms, shows the main form and runs the event
  // loop until the main form has closed.
  void Run();
  // Destroys the forms (clearing their references), then the GUI.
  void Done();

  TForm* MainForm() const { return FMainForm; }
  // Runs the pending events (and the main-thread queue) once.
  void ProcessMessages();
  // Shows AError in a modal message box (its message) and returns.
  void HandleException(std::exception_ptr AError);
  // The message box's title: the main form's caption.
  std::string Title() const;
  // A form's window has closed; the main form's ends the event loop.
  void FormClosed(TForm* AForm);

 private:

  std::vector<std::function<TForm*()>> FFormFactories;
  std::vector<std::function<void()>> FFormRefs;
  std::vector<TForm*> FForms;
  TForm* FMainForm = nullptr;
};

extern TApplication Application;

// A modal message box with AText and an OK button. From another thread the
// box is handed to the main thread and the call returns at once.
void ShowMessage(const std::string& AText);

}  // namespace velmora
