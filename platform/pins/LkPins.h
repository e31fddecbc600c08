// Pins and links.
//
// A pin belongs to a component (its owner), shares the owner's lock and
// hands the operations that reach it to the owner's operation event. Source
// pins are linked to sink pins; Notify on a pin delivers an operation to
// every linked peer in link order, synchronously, in the calling thread:
// downstream from a source, upstream from a sink. The first exception a
// receiver raises ends the delivery and reaches the caller.
//
// - A sink hands what arrives to its operation event without taking a lock.
// - A source hands what arrives from its sinks to its operation event while
//   holding the write section of its lock (the owner's lock, paired with the
//   input owner's lock when one was given).
// - A dispatch source pin remembers the last start operation that passed,
//   forgets it when a stop passes, and replays it to a sink linked while the
//   stream runs.
// - A new link takes part in the deliveries to all sinks only once its
//   source's link hooks have brought it up to date (a dispatch source opens
//   it after the replayed start), so a sink never gets a buffer before its
//   start. A source that closes a link (CloseLink) delivers nothing more to
//   all sinks through it, and waits for such deliveries of other threads
//   that are still on their way, so what it then sends alone (a last stop)
//   comes last.
//
// Pins are made with their class's CreateLock (or new) and owned through
// TLkPinPtr, whose deleter calls Free: the pin is unlinked (running the
// disconnect hooks of its whole class), then Free waits until no other
// thread is still delivering into or out of it, and only then deletes it.
// A thread that frees a pin must not hold a lock that such a delivery waits
// for (the component stop section lets deliveries pass), and a pin is never
// freed from inside a delivery that runs through it.
//
// For stored links, a pin is named after the property that exposes it
// (SetName("InputPin")); LkFindOwnedPin finds a component's pin by that name.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pins/LkOperations.h"
#include "platform/pins/LkStreams.h"
#include "platform/runtime/BasicLock.h"
#include "platform/runtime/SyncObjs.h"

namespace velmora {

class TLockComponent;
class TLkBasicPin;

// The owner's operation event: (pin, link type, operation, state).
using TLkBasicPinNotificationEvent = std::function<TLkNotifyResult(
    TLkBasicPin* APin, const TGUID& ADataTypeID, const TLkOperationPtr& AOperation, TLkNotifyState AState)>;
using TLkPinEvent = std::function<void(TLkBasicPin* APin)>;

// Frees a pin the one right way.
struct TLkPinDeleter {
  void operator()(TLkBasicPin* APin) const;
};
template <typename T>
using TLkPinPtr = std::unique_ptr<T, TLkPinDeleter>;

// The pins a pin derives its output from: kept as a record, never followed.
class TLkFunctionSources {
 public:
  void Add(TLkBasicPin* APin);
  void Remove(TLkBasicPin* APin);
  bool Contains(const TLkBasicPin* APin) const;
  int Count() const;
  std::vector<TLkBasicPin*> Items() const;

 private:
  mutable std::mutex FMutex;
  std::vector<TLkBasicPin*> FItems;
};

class TLkBasicPin : public virtual ILkStream {
 public:
  TLkBasicPin(const TLkBasicPin&) = delete;
  TLkBasicPin& operator=(const TLkBasicPin&) = delete;

  // Unlinks, waits for deliveries of other threads, deletes.
  void Free();

  // Pins live as long as their owner holds them; the interface count is not
  // used.
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }

  TLockComponent* Owner() const { return FOwner; }
  IBasicLock* OwnerLock() const { return FOwnerLock.get(); }
  // The lock of the pin's read and write sections.
  TLockSection ReadLock() const;
  TLockSection WriteLock() const;

  virtual bool IsSourcePin() const = 0;

  // The declared (property) name, e.g. "OutputPin".
  std::string Name() const;
  void SetName(const std::string& AName);
  // The short display name of a declared name: AName without a trailing
  // "Pin" ("OutputPin" gives "Output"); derived pins may use their name tag.
  virtual std::string TranslatePinName(const std::string& AName) const;
  // The class's name tag; empty when it has none.
  virtual std::string NameAttribute() const { return {}; }

  // ---- links ----
  // Links this pin and APin, one a source and the other a sink. False when
  // both are of one kind, they share no stream type, a connection limit is
  // reached or APin is nil. Linking an already linked pair does nothing and
  // gives true.
  bool Connect(TLkBasicPin* APin);
  // Removes the link with APin (either side); nothing when there is none.
  // What the hooks raise reaches the caller, but the link is gone and both
  // sides' hooks have run.
  void Disconnect(TLkBasicPin* APin);
  // Removes every link of this pin. When hooks raise, every link still goes
  // and the first error reaches the caller afterwards.
  void Disconnect();
  bool IsConnected() const;
  bool IsConnectedTo(const TLkBasicPin* APin) const;
  int LinkCount() const;
  // The linked peers in link (delivery) order.
  std::vector<TLkBasicPin*> LinkedPins() const;
  // The type of the link with APin; false when not linked.
  bool LinkType(const TLkBasicPin* APin, TGUID& AType) const;

  // ---- delivery ----
  // To every linked peer, in link order.
  virtual TLkNotifyResult Notify(const TLkOperationPtr& AOperation);
  // To one linked peer; nothing when APin is nil or not linked to this pin.
  TLkNotifyResult NotifyPin(TLkBasicPin* APin, const TLkOperationPtr& AOperation, TLkNotifyState AState = {});

  // ---- stream types ----
  // Declares (or re-declares, replacing the submit function) a stream type.
  // Only while the pin is not linked (construction time).
  void DeclareStream(const TGUID& AID, TLkSubmitFunction ASubmit);
  bool CarriesStream(const TGUID& AID) const;
  std::vector<TGUID> StreamTypes() const;

  // The notify entry: hands the operation to the owner's operation event.
  TLkNotifyResult StreamNotify(const TGUID& ADataTypeID, const TLkOperationPtr& AOperation,
                               TLkNotifyState AState) override;

  TLkFunctionSources& FunctionSources() { return FFunctionSources; }

  // Most links a pin takes (0: no limit).
  int MaxConnections() const { return FMaxConnections; }

 protected:
  // AOwnerLock may be nil (the pin then takes no lock).
  TLkBasicPin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock, TLkBasicPinNotificationEvent AOperationEvent,
              int AMaxConnections);
  virtual ~TLkBasicPin();

  // Runs in Free with the object whole: unlinks every link (hooks included,
  // exceptions of the receivers swallowed), unregisters the pin and waits
  // for deliveries of other threads.
  virtual void BeforeDestruction();

  // Hooks, all called after the fact on the thread that links or unlinks.
  // After a link was made: IntConnect on the source (IntConnectAfter when the
  // sink was placed behind another pin) and IntConnect on the sink.
  virtual void IntConnect(TLkBasicPin* APin);
  virtual void IntConnectAfter(TLkBasicPin* APin, TLkBasicPin* AAfterPin);
  // Called on the source when the link with sink APin is to go; the base
  // removes it.
  virtual void IntDisconnectFrom(TLkBasicPin* APin);
  // Called on the sink after its link with source APin went.
  virtual void IntDisconnect(TLkBasicPin* APin);

  // Runs inside Notify under FDataSection, before the receivers are picked.
  virtual void RememberOperation(const TLkOperationPtr&) {}

  // Links ASink behind AAfterPin (nil: at the end). Sources only. The new
  // link is left out of the deliveries to all sinks until it is opened: by
  // OpenLinkLocked from a hook, or at the end of the linking.
  bool LinkSink(TLkBasicPin* ASink, TLkBasicPin* AAfterPin);
  // Lets the link with ASink take part in the deliveries to all sinks.
  // FDataSection is held by the caller, so that nothing can pass between the
  // caller's last look at what the sink has been sent and the opening.
  void OpenLinkLocked(const TLkBasicPin* ASink);
  // Ends the deliveries to all sinks through the link with ASink, then
  // waits until those that other threads have already started on it are
  // done (the calling thread's own are not waited for). Deliveries to ASink
  // alone (NotifyPin) still reach it until the link goes. The caller must
  // not hold a lock that such a delivery waits for.
  void CloseLink(const TLkBasicPin* ASink);

  // Guards the links, the stream declarations' use and whatever derived pins
  // remember between operations. Never held while delivering.
  mutable TCriticalSection FDataSection;
  // The lock the pin's sections take (see the source pins).
  IntfPtr<IBasicLock> FSectionLock;
  const TLkBasicPinNotificationEvent FOperationEvent;

 private:
  friend struct TLkPinDeleter;
  friend class TLkDeliveryRef;
  friend class TLkLinkFlight;
  // What a link's deliveries to all sinks need: whether the link takes part
  // (guarded by FDataSection), and how many of them are on their way.
  struct TLinkState {
    bool Open = false;
    std::atomic<int> InFlight{0};
  };
  struct TLink {
    TLkBasicPin* Peer;
    TGUID Type;
    const TLkSubmitFunction* Submit;  // this pin's submit function for Type
    std::shared_ptr<TLinkState> State;
  };
  struct TStream {
    TGUID ID;
    std::unique_ptr<TLkSubmitFunction> Submit;
  };
  struct TTarget;

  const TLkSubmitFunction* FindSubmit(const TGUID& AType) const;
  std::vector<TTarget> TakeTargets(const TLkBasicPin* AOnly, const TLkOperationPtr* ARemember);
  TLkNotifyResult Deliver(TTarget& ATarget, const TLkOperationPtr& AOperation, TLkNotifyState AState);
  static bool Unlink(TLkBasicPin* ASource, TLkBasicPin* ASink);
  void WaitForDeliveries() const;

  TLockComponent* const FOwner;
  const IntfPtr<IBasicLock> FOwnerLock;
  const int FMaxConnections;
  std::string FName;
  std::vector<TLink> FLinks;
  std::vector<TStream> FStreams;
  TLkFunctionSources FFunctionSources;
  std::atomic<int> FDeliveries{0};
  bool FFreed = false;
};

// ---- sources -------------------------------------------------------------------

class TLkBasicSourcePin : public TLkBasicPin {
 public:
  // AMaxConnections above 0 limits the number of linked sinks. The pin's
  // sections take AInputOwnerLock (when given) and AOwnerLock together, in
  // that order.
  TLkBasicSourcePin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock, IntfPtr<IBasicLock> AInputOwnerLock,
                    int AMaxConnections, TLkBasicPinNotificationEvent AOperationEvent);
  bool IsSourcePin() const override { return true; }
  // Links ASink behind AAfterPin in the delivery order (at the end when
  // AAfterPin is nil or not linked); the hook is IntConnectAfter.
  bool ConnectAfter(TLkBasicPin* ASink, TLkBasicPin* AAfterPin);
  // Operations from the sinks reach the operation event under WriteLock.
  TLkNotifyResult StreamNotify(const TGUID& ADataTypeID, const TLkOperationPtr& AOperation,
                               TLkNotifyState AState) override;
  IBasicLock* InputOwnerLock() const { return FInputOwnerLock.get(); }

 private:
  const IntfPtr<IBasicLock> FInputOwnerLock;
};

class TLkDispatchSourcePin : public TLkBasicSourcePin {
 public:
  using TLkBasicSourcePin::TLkBasicSourcePin;
  // The remembered start operation, nil outside a stream.
  TLkOperationPtr StartOperation() const;

 protected:
  void RememberOperation(const TLkOperationPtr& AOperation) override;
  // Both replay the remembered start operation to APin.
  void IntConnect(TLkBasicPin* APin) override;
  void IntConnectAfter(TLkBasicPin* APin, TLkBasicPin* AAfterPin) override;

 private:
  void Replay(TLkBasicPin* APin);
  TLkOperationPtr FStartOperation;
};

// ---- sinks ---------------------------------------------------------------------

class TLkBasicSinkPin : public TLkBasicPin {
 public:
  // AMaxSources: how many sources the sink takes (0: any number).
  TLkBasicSinkPin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock, TLkBasicPinNotificationEvent AOperationEvent,
                  int AMaxSources = 1);
  bool IsSourcePin() const override { return false; }
};

class TLkDispatchSinkPin : public TLkBasicSinkPin {
 public:
  using TLkBasicSinkPin::TLkBasicSinkPin;
};

// ---- the owners' pins ------------------------------------------------------------

// The pin of AOwner declared as AName; nil when none.
TLkBasicPin* LkFindOwnedPin(const TLockComponent* AOwner, const std::string& AName);
// Every live pin of AOwner, in creation order.
std::vector<TLkBasicPin*> LkOwnedPins(const TLockComponent* AOwner);

}  // namespace velmora
