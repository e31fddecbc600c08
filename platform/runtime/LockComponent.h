// Components and persistent sub-objects guarded by a component lock.
//
// A component has a name, an owner that destroys it, a component state
// (loading, designing, destroying) and a lock offering read, write and stop
// sections. Property setters use SetLocked: clamp first (SetLockedRange),
// then under the write lock compare and, only when the value differs, assign,
// run the change action and notify.
//
// C++ destructors cannot dispatch to derived classes, so components are made
// with TLockComponent::Create<T>(...) (runs the creation hook once the object
// is whole) and destroyed with Free() (runs BeforeDestruction while the object
// is still whole, then frees owned components, then deletes).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <atomic>
#include <string>
#include <vector>

#include "platform/runtime/BasicLock.h"

namespace velmora {

enum class TComponentStateFlag : std::uint32_t {
  csLoading = 1,
  csDesigning = 2,
  csDestroying = 4,
};

// Class name of an object without namespaces ("TSvSignalGen").
std::string ClassNameOf(const std::type_info& type);

// The guarded assignment behind every property setter: under the write lock,
// compare and, only when the value differs, assign, run the change action
// and notify. Returns true when the value changed.
template <typename T, typename U, typename Action, typename Notify>
bool GuardedAssign(IBasicLock& lock, T& field, const U& value, Action&& action, Notify&& notify) {
  auto section = lock.WriteLock();
  if (field == value) return false;
  field = value;
  action();
  notify();
  return true;
}

// Reads a field under the read lock.
template <typename T>
T GuardedRead(IBasicLock& lock, const T& field) {
  auto section = lock.ReadLock();
  return field;
}

class TLockComponent {
 public:
  explicit TLockComponent(TLockComponent* AOwner);
  TLockComponent(const TLockComponent&) = delete;
  TLockComponent& operator=(const TLockComponent&) = delete;

  template <typename T, typename... Args>
  static T* Create(Args&&... args) {
    T* c = new T(std::forward<Args>(args)...);
    c->AfterConstruction();
    return c;
  }

  // The one destruction path. Safe on nil through FreeAndNil.
  void Free();
  template <typename T>
  static void FreeAndNil(T*& c) {
    T* p = c;
    c = nullptr;
    if (p) p->Free();
  }

  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }
  std::string ClassName() const { return ClassNameOf(typeid(*this)); }
  TLockComponent* Owner() const { return FOwner; }
  const std::vector<TLockComponent*>& Components() const { return FComponents; }
  TLockComponent* FindComponent(const std::string& name) const;

  std::uint32_t ComponentState() const { return FState.load(std::memory_order_acquire); }
  bool HasState(TComponentStateFlag f) const { return (ComponentState() & static_cast<std::uint32_t>(f)) != 0; }
  // Loading counts when this component or any of its owners is loading.
  bool IsLoading() const;
  bool IsDesigning() const { return HasState(TComponentStateFlag::csDesigning); }
  bool IsDestroying() const { return HasState(TComponentStateFlag::csDestroying); }
  void SetDesigning(bool on);
  // Marks this component and the ones it owns as loading (the form loader).
  void BeginLoading();
  // End of loading: clears the loading state and runs the creation hook with
  // False (unless designing).
  virtual void Loaded();

  IChangeNotifyLock* Lock() const { return FLock.get(); }
  const IntfPtr<IChangeNotifyLock>& LockIntf() const { return FLock; }
  TLockSection ReadLock() const { return FLock->ReadLock(); }
  TLockSection WriteLock() const { return FLock->WriteLock(); }
  TLockSection StopLock() const { return FLock->StopLock(); }

  // The lock-guarded setter. Returns true when the value changed.
  template <typename T, typename U, typename Action>
  bool SetLocked(T& field, const U& value, Action&& action) {
    return GuardedAssign(*FLock, field, value, std::forward<Action>(action), [this] { FLock->NotifyChange(); });
  }
  template <typename T, typename U>
  bool SetLocked(T& field, const U& value) {
    return SetLocked(field, value, [] {});
  }
  template <typename T, typename U, typename Action>
  bool SetLockedRange(T& field, U value, U lo, U hi, Action&& action) {
    value = std::clamp(value, lo, hi);
    return SetLocked(field, static_cast<T>(value), std::forward<Action>(action));
  }
  template <typename T>
  T GetLocked(const T& field) const {
    return GuardedRead(*FLock, field);
  }

 protected:
  virtual ~TLockComponent();
  // Creation hook: True right after construction when neither this component
  // nor an owner is loading and it is not designed; False at the end of
  // loading.
  virtual void ComponentInitialized(bool ACreatedAtRunTime);
  // Runs at the start of Free, with the object still whole.
  virtual void BeforeDestruction() {}
  // The lock's change procedure: called after every effective change.
  virtual void DoChange() {}

 private:
  void AfterConstruction();
  void InsertComponent(TLockComponent* c);
  void RemoveComponent(TLockComponent* c);
  void SetState(TComponentStateFlag f, bool on);

  std::string FName;
  TLockComponent* FOwner = nullptr;
  std::vector<TLockComponent*> FComponents;
  std::atomic<std::uint32_t> FState{0};
  IntfPtr<IChangeNotifyLock> FLock;
};

struct TComponentDeleter {
  void operator()(TLockComponent* c) const {
    if (c) c->Free();
  }
};
template <typename T>
using TComponentPtr = std::unique_ptr<T, TComponentDeleter>;

// A component event without arguments beyond its sender.
using TNotifyEvent = std::function<void(TLockComponent* Sender)>;

// A sub-object that works under its owner's lock and calls the owner's change
// procedure after every effective change of one of its guarded setters.
class TLockPersistent {
 public:
  TLockPersistent(TLockComponent* AOwnerProperty, IntfPtr<IChangeNotifyLock> ALock, std::function<void()> AOnChange);
  TLockPersistent(const TLockPersistent&) = delete;
  TLockPersistent& operator=(const TLockPersistent&) = delete;
  virtual ~TLockPersistent() = default;

  TLockComponent* OwnerComponent() const { return FOwner; }
  IChangeNotifyLock* Lock() const { return FLock.get(); }
  const IntfPtr<IChangeNotifyLock>& LockIntf() const { return FLock; }
  TLockSection ReadLock() const { return FLock->ReadLock(); }
  TLockSection WriteLock() const { return FLock->WriteLock(); }

  // Copies another object's settings under the write lock; the base knows no
  // settings and refuses.
  virtual void Assign(const TLockPersistent& source);

  template <typename T, typename U, typename Action>
  bool SetLocked(T& field, const U& value, Action&& action) {
    return GuardedAssign(*FLock, field, value, std::forward<Action>(action), [this] { Changed(); });
  }
  template <typename T, typename U>
  bool SetLocked(T& field, const U& value) {
    return SetLocked(field, value, [] {});
  }
  template <typename T>
  T GetLocked(const T& field) const {
    return GuardedRead(*FLock, field);
  }

 protected:
  // Calls the owner's change procedure.
  void Changed() const {
    if (FOnChange) FOnChange();
  }

 private:
  TLockComponent* FOwner;
  IntfPtr<IChangeNotifyLock> FLock;
  std::function<void()> FOnChange;
};

class TLockCollection;

class TLockCollectionItem : public TLockPersistent {
 public:
  explicit TLockCollectionItem(TLockCollection* ACollection);
  TLockCollection* Collection() const { return FCollection; }
  int Index() const;

 private:
  TLockCollection* FCollection;
};

// An owned, ordered list of items sharing the owner's lock; adding or
// removing an item is a change.
class TLockCollection : public TLockPersistent {
 public:
  using TItemFactory = std::function<std::unique_ptr<TLockCollectionItem>(TLockCollection*)>;
  TLockCollection(TLockComponent* AOwner, IntfPtr<IChangeNotifyLock> ALock, std::function<void()> AOnChange,
                  TItemFactory AFactory);
  ~TLockCollection() override;

  int Count() const;
  TLockCollectionItem* GetItem(int index) const;
  TLockCollectionItem* AddItem();
  void Delete(int index);
  void Clear();
  int IndexOf(const TLockCollectionItem* item) const;

 private:
  TItemFactory FFactory;
  std::vector<std::unique_ptr<TLockCollectionItem>> FItems;
};

// Typed view of a collection whose items are all T.
template <typename T>
class TLockOwnedCollection : public TLockCollection {
 public:
  TLockOwnedCollection(TLockComponent* AOwner, IntfPtr<IChangeNotifyLock> ALock, std::function<void()> AOnChange)
      : TLockCollection(AOwner, std::move(ALock), std::move(AOnChange),
                        [](TLockCollection* c) { return std::unique_ptr<TLockCollectionItem>(new T(c)); }) {}
  T* Add() { return static_cast<T*>(AddItem()); }
  T* Items(int index) const { return static_cast<T*>(GetItem(index)); }
};

// The debugger name of a thread that AOwner runs: the owner's name (its
// class name when unnamed), a point and the thread's class name.
std::string ComponentThreadName(const TLockComponent* AOwner, const std::string& AThreadClass);

}  // namespace velmora
