#include "platform/pins/LkPins.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace velmora {

// ---- delivery references --------------------------------------------------------
//
// Every pin a delivery runs into (and the pin it runs out of) is counted for
// the duration of that delivery, so that Free can wait until other threads
// are done with it. The count is taken while the sender holds its data
// section, the same section under which Free's unlinking removes the link,
// so once a pin is unlinked no new delivery can reach it. Each thread also
// keeps the pins it is delivering through: Free waits for the deliveries of
// the other threads only, so that freeing a pin from inside a delivery
// through it (which the owner must not do) does not hang.

namespace {
thread_local std::vector<const TLkBasicPin*> tActivePins;
}

class TLkDeliveryRef {
 public:
  explicit TLkDeliveryRef(TLkBasicPin* APin) : FPin(APin) {
    FPin->FDeliveries.fetch_add(1, std::memory_order_acq_rel);
    tActivePins.push_back(FPin);
  }
  TLkDeliveryRef(TLkDeliveryRef&& o) noexcept : FPin(std::exchange(o.FPin, nullptr)) {}
  TLkDeliveryRef(const TLkDeliveryRef&) = delete;
  TLkDeliveryRef& operator=(const TLkDeliveryRef&) = delete;
  TLkDeliveryRef& operator=(TLkDeliveryRef&&) = delete;
  ~TLkDeliveryRef() {
    if (!FPin) return;
    auto it = std::find(tActivePins.rbegin(), tActivePins.rend(), FPin);
    if (it != tActivePins.rend()) tActivePins.erase(std::next(it).base());
    // Last touch of the pin: a waiting Free may delete it right after.
    FPin->FDeliveries.fetch_sub(1, std::memory_order_acq_rel);
  }

 private:
  TLkBasicPin* FPin;
};

// A delivery to all sinks on its way through one link, counted on the link
// so that closing it can wait for it. Each thread keeps the links it is
// delivering through, for the same reason as above.
namespace {
thread_local std::vector<const void*> tActiveLinks;
}

class TLkLinkFlight {
 public:
  explicit TLkLinkFlight(std::shared_ptr<TLkBasicPin::TLinkState> AState) : FState(std::move(AState)) {
    if (!FState) return;
    FState->InFlight.fetch_add(1, std::memory_order_acq_rel);
    tActiveLinks.push_back(FState.get());
  }
  TLkLinkFlight(TLkLinkFlight&& o) noexcept = default;
  TLkLinkFlight(const TLkLinkFlight&) = delete;
  TLkLinkFlight& operator=(const TLkLinkFlight&) = delete;
  TLkLinkFlight& operator=(TLkLinkFlight&&) = delete;
  ~TLkLinkFlight() { Land(); }

  // The delivery through the link is over.
  void Land() {
    if (!FState) return;
    auto it = std::find(tActiveLinks.rbegin(), tActiveLinks.rend(), FState.get());
    if (it != tActiveLinks.rend()) tActiveLinks.erase(std::next(it).base());
    FState->InFlight.fetch_sub(1, std::memory_order_acq_rel);
    FState.reset();
  }

 private:
  std::shared_ptr<TLkBasicPin::TLinkState> FState;
};

struct TLkBasicPin::TTarget {
  TLkBasicPin* Peer;
  TGUID Type;
  const TLkSubmitFunction* Submit;
  TLkDeliveryRef Ref;
  TLkLinkFlight Flight;  // empty for a delivery to one pin alone
};

// ---- the owners' pins -------------------------------------------------------------

namespace {

struct TPinRegistry {
  std::mutex Mutex;
  std::vector<TLkBasicPin*> Pins;
};

TPinRegistry& PinRegistry() {
  static TPinRegistry r;
  return r;
}

void RegisterPin(TLkBasicPin* APin) {
  auto& r = PinRegistry();
  std::lock_guard lock(r.Mutex);
  r.Pins.push_back(APin);
}

void UnregisterPin(TLkBasicPin* APin) {
  auto& r = PinRegistry();
  std::lock_guard lock(r.Mutex);
  std::erase(r.Pins, APin);
}

}  // namespace

TLkBasicPin* LkFindOwnedPin(const TLockComponent* AOwner, const std::string& AName) {
  if (!AOwner || AName.empty()) return nullptr;
  auto& r = PinRegistry();
  std::lock_guard lock(r.Mutex);
  for (auto* p : r.Pins)
    if (p->Owner() == AOwner && p->Name() == AName) return p;
  return nullptr;
}

std::vector<TLkBasicPin*> LkOwnedPins(const TLockComponent* AOwner) {
  std::vector<TLkBasicPin*> out;
  auto& r = PinRegistry();
  std::lock_guard lock(r.Mutex);
  for (auto* p : r.Pins)
    if (p->Owner() == AOwner) out.push_back(p);
  return out;
}

// ---- function sources ---------------------------------------------------------------

void TLkFunctionSources::Add(TLkBasicPin* APin) {
  std::lock_guard lock(FMutex);
  if (APin && std::find(FItems.begin(), FItems.end(), APin) == FItems.end()) FItems.push_back(APin);
}

void TLkFunctionSources::Remove(TLkBasicPin* APin) {
  std::lock_guard lock(FMutex);
  std::erase(FItems, APin);
}

bool TLkFunctionSources::Contains(const TLkBasicPin* APin) const {
  std::lock_guard lock(FMutex);
  return std::find(FItems.begin(), FItems.end(), APin) != FItems.end();
}

int TLkFunctionSources::Count() const {
  std::lock_guard lock(FMutex);
  return static_cast<int>(FItems.size());
}

std::vector<TLkBasicPin*> TLkFunctionSources::Items() const {
  std::lock_guard lock(FMutex);
  return FItems;
}

// ---- TLkBasicPin ---------------------------------------------------------------------

void TLkPinDeleter::operator()(TLkBasicPin* APin) const {
  if (APin) APin->Free();
}

TLkBasicPin::TLkBasicPin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                         TLkBasicPinNotificationEvent AOperationEvent, int AMaxConnections)
    : FSectionLock(AOwnerLock),
      FOperationEvent(std::move(AOperationEvent)),
      FOwner(AOwner),
      FOwnerLock(std::move(AOwnerLock)),
      FMaxConnections(AMaxConnections > 0 ? AMaxConnections : 0) {
  if (FOwner) RegisterPin(this);
}

TLkBasicPin::~TLkBasicPin() {
  // Deleted without Free: tear down what the base can.
  if (!FFreed) {
    FFreed = true;
    TLkBasicPin::BeforeDestruction();
  }
}

void TLkBasicPin::Free() {
  if (FFreed) return;
  FFreed = true;
  BeforeDestruction();
  delete this;
}

void TLkBasicPin::BeforeDestruction() {
  UnregisterPin(this);
  for (auto* peer : LinkedPins()) {
    TLkBasicPin* source = IsSourcePin() ? this : peer;
    TLkBasicPin* sink = IsSourcePin() ? peer : this;
    try {
      Disconnect(peer);
    } catch (...) {
      // A pin that goes cannot report what its peers raise on the way.
    }
    Unlink(source, sink);
  }
  WaitForDeliveries();
}

void TLkBasicPin::WaitForDeliveries() const {
  const auto own = static_cast<int>(std::count(tActivePins.begin(), tActivePins.end(), this));
  while (FDeliveries.load(std::memory_order_acquire) > own)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

TLockSection TLkBasicPin::ReadLock() const { return FSectionLock ? FSectionLock->ReadLock() : TLockSection(); }

TLockSection TLkBasicPin::WriteLock() const { return FSectionLock ? FSectionLock->WriteLock() : TLockSection(); }

std::string TLkBasicPin::Name() const {
  TCriticalSectionGuard guard(FDataSection);
  return FName;
}

void TLkBasicPin::SetName(const std::string& AName) {
  TCriticalSectionGuard guard(FDataSection);
  FName = AName;
}

std::string TLkBasicPin::TranslatePinName(const std::string& AName) const {
  constexpr std::string_view suffix = "Pin";
  if (AName.size() > suffix.size() && AName.ends_with(suffix)) return AName.substr(0, AName.size() - suffix.size());
  return AName;
}

// ---- links ----

bool TLkBasicPin::Connect(TLkBasicPin* APin) {
  if (!APin || APin == this || IsSourcePin() == APin->IsSourcePin()) return false;
  TLkBasicPin* source = IsSourcePin() ? this : APin;
  TLkBasicPin* sink = IsSourcePin() ? APin : this;
  return source->LinkSink(sink, nullptr);
}

bool TLkBasicPin::LinkSink(TLkBasicPin* ASink, TLkBasicPin* AAfterPin) {
  if (!ASink || ASink == this || ASink->IsSourcePin() || !IsSourcePin()) return false;
  bool placedAfter = false;
  {
    std::scoped_lock lock(FDataSection, ASink->FDataSection);
    for (const auto& l : FLinks)
      if (l.Peer == ASink) return true;
    const TLkSubmitFunction* mine = nullptr;
    const TLkSubmitFunction* theirs = nullptr;
    TGUID type;
    for (const auto& s : FStreams) {
      if ((theirs = ASink->FindSubmit(s.ID)) != nullptr) {
        mine = s.Submit.get();
        type = s.ID;
        break;
      }
    }
    if (!theirs) return false;
    if (FMaxConnections > 0 && static_cast<int>(FLinks.size()) >= FMaxConnections) return false;
    if (ASink->FMaxConnections > 0 && static_cast<int>(ASink->FLinks.size()) >= ASink->FMaxConnections) return false;
    auto pos = FLinks.end();
    if (AAfterPin) {
      auto after = std::find_if(FLinks.begin(), FLinks.end(), [&](const TLink& l) { return l.Peer == AAfterPin; });
      if (after != FLinks.end()) {
        pos = std::next(after);
        placedAfter = true;
      }
    }
    // The source's side waits to be opened; upstream, a sink reaches its
    // source at once.
    FLinks.insert(pos, TLink{ASink, type, mine, std::make_shared<TLinkState>()});
    auto upstream = std::make_shared<TLinkState>();
    upstream->Open = true;
    ASink->FLinks.push_back(TLink{this, type, theirs, std::move(upstream)});
  }
  // Opened at the latest once the source's hooks are done, even when one of
  // them raised: the link stays, and so must its deliveries.
  struct TOpenAtEnd {
    TLkBasicPin* Source;
    const TLkBasicPin* Sink;
    ~TOpenAtEnd() {
      TCriticalSectionGuard guard(Source->FDataSection);
      Source->OpenLinkLocked(Sink);
    }
  };
  {
    TOpenAtEnd open{this, ASink};
    NotifyPin(ASink, TLkNotifyOperation::Create(), {TLkNotifyStateFlag::nsNewLink});
    if (placedAfter)
      IntConnectAfter(ASink, AAfterPin);
    else
      IntConnect(ASink);
  }
  ASink->IntConnect(this);
  return true;
}

void TLkBasicPin::OpenLinkLocked(const TLkBasicPin* ASink) {
  for (auto& l : FLinks)
    if (l.Peer == ASink) l.State->Open = true;
}

void TLkBasicPin::CloseLink(const TLkBasicPin* ASink) {
  std::shared_ptr<TLinkState> state;
  {
    TCriticalSectionGuard guard(FDataSection);
    for (auto& l : FLinks)
      if (l.Peer == ASink) state = l.State;
    if (!state) return;
    state->Open = false;
  }
  const auto own = static_cast<int>(std::count(tActiveLinks.begin(), tActiveLinks.end(), state.get()));
  while (state->InFlight.load(std::memory_order_acquire) > own)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

bool TLkBasicPin::Unlink(TLkBasicPin* ASource, TLkBasicPin* ASink) {
  std::scoped_lock lock(ASource->FDataSection, ASink->FDataSection);
  auto mine = std::find_if(ASource->FLinks.begin(), ASource->FLinks.end(),
                           [&](const TLink& l) { return l.Peer == ASink; });
  if (mine == ASource->FLinks.end()) return false;
  ASource->FLinks.erase(mine);
  std::erase_if(ASink->FLinks, [&](const TLink& l) { return l.Peer == ASource; });
  return true;
}

void TLkBasicPin::Disconnect(TLkBasicPin* APin) {
  if (!APin || APin == this || IsSourcePin() == APin->IsSourcePin()) return;
  TLkBasicPin* source = IsSourcePin() ? this : APin;
  TLkBasicPin* sink = IsSourcePin() ? APin : this;
  if (!source->IsConnectedTo(sink)) return;
  try {
    source->IntDisconnectFrom(sink);
  } catch (...) {
    // The link goes in any case (a peer raising on its way out must not
    // keep it); the sink still hears of it, then the caller of the error.
    Unlink(source, sink);
    sink->IntDisconnect(source);
    throw;
  }
  sink->IntDisconnect(source);
}

void TLkBasicPin::Disconnect() {
  // One peer raising on its way out must not keep the others linked: every
  // link goes, then the first error reaches the caller.
  std::exception_ptr first;
  for (auto* peer : LinkedPins()) {
    try {
      Disconnect(peer);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

bool TLkBasicPin::IsConnected() const {
  TCriticalSectionGuard guard(FDataSection);
  return !FLinks.empty();
}

bool TLkBasicPin::IsConnectedTo(const TLkBasicPin* APin) const {
  TCriticalSectionGuard guard(FDataSection);
  for (const auto& l : FLinks)
    if (l.Peer == APin) return true;
  return false;
}

int TLkBasicPin::LinkCount() const {
  TCriticalSectionGuard guard(FDataSection);
  return static_cast<int>(FLinks.size());
}

std::vector<TLkBasicPin*> TLkBasicPin::LinkedPins() const {
  TCriticalSectionGuard guard(FDataSection);
  std::vector<TLkBasicPin*> out;
  out.reserve(FLinks.size());
  for (const auto& l : FLinks) out.push_back(l.Peer);
  return out;
}

bool TLkBasicPin::LinkType(const TLkBasicPin* APin, TGUID& AType) const {
  TCriticalSectionGuard guard(FDataSection);
  for (const auto& l : FLinks)
    if (l.Peer == APin) {
      AType = l.Type;
      return true;
    }
  return false;
}

void TLkBasicPin::IntConnect(TLkBasicPin*) {}
void TLkBasicPin::IntConnectAfter(TLkBasicPin*, TLkBasicPin*) {}
void TLkBasicPin::IntDisconnectFrom(TLkBasicPin* APin) { Unlink(this, APin); }
void TLkBasicPin::IntDisconnect(TLkBasicPin*) {}

// ---- stream types ----

void TLkBasicPin::DeclareStream(const TGUID& AID, TLkSubmitFunction ASubmit) {
  TCriticalSectionGuard guard(FDataSection);
  VELMORA_ASSERT(FLinks.empty());
  for (auto& s : FStreams)
    if (s.ID == AID) {
      *s.Submit = std::move(ASubmit);
      return;
    }
  FStreams.push_back(TStream{AID, std::make_unique<TLkSubmitFunction>(std::move(ASubmit))});
}

const TLkSubmitFunction* TLkBasicPin::FindSubmit(const TGUID& AType) const {
  for (const auto& s : FStreams)
    if (s.ID == AType) return s.Submit.get();
  return nullptr;
}

bool TLkBasicPin::CarriesStream(const TGUID& AID) const {
  TCriticalSectionGuard guard(FDataSection);
  return FindSubmit(AID) != nullptr;
}

std::vector<TGUID> TLkBasicPin::StreamTypes() const {
  TCriticalSectionGuard guard(FDataSection);
  std::vector<TGUID> out;
  for (const auto& s : FStreams) out.push_back(s.ID);
  return out;
}

// ---- delivery ----

std::vector<TLkBasicPin::TTarget> TLkBasicPin::TakeTargets(const TLkBasicPin* AOnly, const TLkOperationPtr* ARemember) {
  std::vector<TTarget> targets;
  TCriticalSectionGuard guard(FDataSection);
  if (ARemember) RememberOperation(*ARemember);
  targets.reserve(AOnly ? 1 : FLinks.size());
  for (const auto& l : FLinks) {
    if (AOnly) {
      if (l.Peer == AOnly)
        targets.push_back(TTarget{l.Peer, l.Type, l.Submit, TLkDeliveryRef(l.Peer), TLkLinkFlight(nullptr)});
    } else if (l.State->Open) {
      targets.push_back(TTarget{l.Peer, l.Type, l.Submit, TLkDeliveryRef(l.Peer), TLkLinkFlight(l.State)});
    }
  }
  return targets;
}

TLkNotifyResult TLkBasicPin::Deliver(TTarget& ATarget, const TLkOperationPtr& AOperation, TLkNotifyState AState) {
  ILkStream* handler = ATarget.Peer;
  if (ATarget.Submit && *ATarget.Submit) return (*ATarget.Submit)(this, handler, ATarget.Type, AOperation, AState);
  if (auto registered = LkStreamNotificationHandler(ATarget.Type))
    return registered(this, handler, ATarget.Type, AOperation, AState);
  return handler->StreamNotify(ATarget.Type, AOperation, AState);
}

TLkNotifyResult TLkBasicPin::Notify(const TLkOperationPtr& AOperation) {
  VELMORA_ASSERT(AOperation);
  TLkDeliveryRef self(this);
  auto targets = TakeTargets(nullptr, &AOperation);
  TLkNotifyResult result;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    TLkNotifyState state;
    if (i + 1 == targets.size()) state.Include(TLkNotifyStateFlag::nsLastIteration);
    result += Deliver(targets[i], AOperation, state);
    targets[i].Flight.Land();
  }
  return result;
}

TLkNotifyResult TLkBasicPin::NotifyPin(TLkBasicPin* APin, const TLkOperationPtr& AOperation, TLkNotifyState AState) {
  VELMORA_ASSERT(AOperation);
  if (!APin) return {};  // no pin is no linked peer (a nil filter would pick them all)
  TLkDeliveryRef self(this);
  auto targets = TakeTargets(APin, nullptr);
  TLkNotifyResult result;
  for (auto& t : targets) result += Deliver(t, AOperation, AState);
  return result;
}

TLkNotifyResult TLkBasicPin::StreamNotify(const TGUID& ADataTypeID, const TLkOperationPtr& AOperation,
                                          TLkNotifyState AState) {
  return FOperationEvent ? FOperationEvent(this, ADataTypeID, AOperation, AState) : TLkNotifyResult();
}

// ---- sources ---------------------------------------------------------------------------

TLkBasicSourcePin::TLkBasicSourcePin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                     IntfPtr<IBasicLock> AInputOwnerLock, int AMaxConnections,
                                     TLkBasicPinNotificationEvent AOperationEvent)
    : TLkBasicPin(AOwner, AOwnerLock, std::move(AOperationEvent), AMaxConnections),
      FInputOwnerLock(AInputOwnerLock) {
  if (AInputOwnerLock && AOwnerLock)
    FSectionLock = MakeIntf<TPairedLock>(AInputOwnerLock, AOwnerLock);
  else if (AInputOwnerLock)
    FSectionLock = AInputOwnerLock;
}

bool TLkBasicSourcePin::ConnectAfter(TLkBasicPin* ASink, TLkBasicPin* AAfterPin) { return LinkSink(ASink, AAfterPin); }

TLkNotifyResult TLkBasicSourcePin::StreamNotify(const TGUID& ADataTypeID, const TLkOperationPtr& AOperation,
                                                TLkNotifyState AState) {
  auto section = WriteLock();
  return TLkBasicPin::StreamNotify(ADataTypeID, AOperation, AState);
}

TLkOperationPtr TLkDispatchSourcePin::StartOperation() const {
  TCriticalSectionGuard guard(FDataSection);
  return FStartOperation;
}

void TLkDispatchSourcePin::RememberOperation(const TLkOperationPtr& AOperation) {
  if (AOperation->IsType<TLkStartOperation>())
    FStartOperation = AOperation;
  else if (AOperation->IsType<TLkStopOperation>())
    FStartOperation = nullptr;
}

void TLkDispatchSourcePin::Replay(TLkBasicPin* APin) {
  // The link opens only when the sink has been sent the stream as it stands:
  // a stop or a new start that passed while the replay was on its way is
  // sent after it, and the check and the opening are one step under
  // FDataSection, under which every delivery to all sinks also remembers
  // its operation and picks its receivers.
  TLkOperationPtr sent;
  for (;;) {
    TLkOperationPtr start;
    {
      TCriticalSectionGuard guard(FDataSection);
      if (FStartOperation == sent) {
        OpenLinkLocked(APin);
        return;
      }
      start = FStartOperation;
    }
    if (sent) NotifyPin(APin, TLkStopOperation::Create());
    if (start) NotifyPin(APin, start);
    sent = start;
  }
}

void TLkDispatchSourcePin::IntConnect(TLkBasicPin* APin) {
  TLkBasicSourcePin::IntConnect(APin);
  Replay(APin);
}

void TLkDispatchSourcePin::IntConnectAfter(TLkBasicPin* APin, TLkBasicPin* AAfterPin) {
  TLkBasicSourcePin::IntConnectAfter(APin, AAfterPin);
  Replay(APin);
}

// ---- sinks -------------------------------------------------------------------------------

TLkBasicSinkPin::TLkBasicSinkPin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                 TLkBasicPinNotificationEvent AOperationEvent, int AMaxSources)
    : TLkBasicPin(AOwner, std::move(AOwnerLock), std::move(AOperationEvent), AMaxSources) {}

}  // namespace velmora
