#include "platform/runtime/BasicLock.h"

#include <chrono>

namespace velmora {

// ---- TLockSection ----------------------------------------------------------

TLockSection::TLockSection(IBasicLock* lock, Kind kind) : FLock(lock), FKind(kind) {
  switch (kind) {
    case Kind::Read: FHeld = lock->AcquireRead(); break;
    case Kind::Write: FHeld = lock->AcquireWrite(); break;
    case Kind::Stop:
      lock->AcquireStop();
      FHeld = true;
      break;
    case Kind::None: break;
  }
}

TLockSection::TLockSection(TLockSection&& o) noexcept
    : FLock(std::exchange(o.FLock, nullptr)), FKind(std::exchange(o.FKind, Kind::None)), FHeld(std::exchange(o.FHeld, false)) {}

TLockSection& TLockSection::operator=(TLockSection&& o) noexcept {
  if (this != &o) {
    Leave();
    FLock = std::exchange(o.FLock, nullptr);
    FKind = std::exchange(o.FKind, Kind::None);
    FHeld = std::exchange(o.FHeld, false);
  }
  return *this;
}

void TLockSection::Leave() {
  if (FLock && FHeld) {
    switch (FKind) {
      case Kind::Read: FLock->ReleaseRead(); break;
      case Kind::Write: FLock->ReleaseWrite(); break;
      case Kind::Stop: FLock->ReleaseStop(); break;
      case Kind::None: break;
    }
  }
  FLock = nullptr;
  FHeld = false;
  FKind = Kind::None;
}

// ---- TLockWaitAbort -----------------------------------------------------------

namespace {
thread_local TLockWaitAbort* tWaitAbort = nullptr;
}  // namespace

TLockWaitAbort::TLockWaitAbort(std::function<bool()> AAbort) : FAbort(std::move(AAbort)), FOuter(tWaitAbort) {
  tWaitAbort = this;
}

TLockWaitAbort::~TLockWaitAbort() { tWaitAbort = FOuter; }

bool TLockWaitAbort::Now() { return tWaitAbort && tWaitAbort->FAbort && tWaitAbort->FAbort(); }

// ---- TBasicLock ------------------------------------------------------------

namespace {
constexpr auto kRetry = std::chrono::milliseconds(1);
}

int* TBasicLock::Find(std::vector<Holder>& list, std::thread::id id) {
  for (auto& h : list)
    if (h.FThread == id) return &h.FCount;
  return nullptr;
}

void TBasicLock::Add(std::vector<Holder>& list, std::thread::id self) {
  if (int* c = Find(list, self))
    ++*c;
  else
    list.push_back({self, 1});
}

void TBasicLock::Remove(std::vector<Holder>& list, std::thread::id self) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->FThread == self) {
      if (--it->FCount == 0) list.erase(it);
      return;
    }
  }
}

bool TBasicLock::CanWrite(std::thread::id self) {
  if (FWriteCount > 0) return FWriter == self;
  if (FReaders.empty()) return true;
  return FReaders.size() == 1 && FReaders[0].FThread == self;
}

// A request of a thread other than the stopping one goes on without the lock
// while a stop is requested or held, and so does one whose thread has given
// up waiting.
bool TBasicLock::Bypass(std::thread::id self) {
  return (FStopRequests.load(std::memory_order_acquire) > 0 && Find(FStoppers, self) == nullptr) ||
         TLockWaitAbort::Now();
}

bool TBasicLock::AcquireRead() {
  const auto self = std::this_thread::get_id();
  std::unique_lock<std::mutex> l(FMutex);
  for (;;) {
    const bool reentrant = (FWriteCount > 0 && FWriter == self) || Find(FReaders, self) != nullptr;
    if (reentrant || (FWriteCount == 0 && FWritersWaiting == 0)) {
      Add(FReaders, self);
      return true;
    }
    if (Bypass(self)) return false;
    FCond.wait_for(l, kRetry);
  }
}

void TBasicLock::ReleaseRead() {
  {
    std::lock_guard<std::mutex> l(FMutex);
    Remove(FReaders, std::this_thread::get_id());
  }
  FCond.notify_all();
}

bool TBasicLock::AcquireWrite() {
  const auto self = std::this_thread::get_id();
  std::unique_lock<std::mutex> l(FMutex);
  bool waiting = false;
  for (;;) {
    if (CanWrite(self)) {
      if (waiting) --FWritersWaiting;
      FWriter = self;
      ++FWriteCount;
      return true;
    }
    if (Bypass(self)) {
      if (waiting) --FWritersWaiting;
      FCond.notify_all();
      return false;
    }
    if (!waiting) {
      waiting = true;
      ++FWritersWaiting;
    }
    FCond.wait_for(l, kRetry);
  }
}

void TBasicLock::ReleaseWrite() {
  {
    std::lock_guard<std::mutex> l(FMutex);
    if (FWriteCount > 0 && FWriter == std::this_thread::get_id()) {
      if (--FWriteCount == 0) FWriter = std::thread::id();
    }
  }
  FCond.notify_all();
}

void TBasicLock::AcquireStop() {
  const auto self = std::this_thread::get_id();
  std::unique_lock<std::mutex> l(FMutex);
  Add(FStoppers, self);
  FStopRequests.fetch_add(1, std::memory_order_acq_rel);
  // Wake every waiter so that it sees the stop at once.
  FCond.notify_all();
  bool waiting = false;
  while (!CanWrite(self)) {
    if (!waiting) {
      waiting = true;
      ++FWritersWaiting;
    }
    FCond.wait_for(l, kRetry);
  }
  if (waiting) --FWritersWaiting;
  FWriter = self;
  ++FWriteCount;
}

void TBasicLock::ReleaseStop() {
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> l(FMutex);
    if (FWriteCount > 0 && FWriter == self) {
      if (--FWriteCount == 0) FWriter = std::thread::id();
    }
    Remove(FStoppers, self);
    FStopRequests.fetch_sub(1, std::memory_order_acq_rel);
  }
  FCond.notify_all();
}

void TBasicLock::SetChangeProc(std::function<void()> proc) {
  std::lock_guard<std::mutex> l(FProcMutex);
  FChangeProc = std::move(proc);
}

void TBasicLock::NotifyChange() {
  std::function<void()> proc;
  {
    std::lock_guard<std::mutex> l(FProcMutex);
    proc = FChangeProc;
  }
  if (proc) proc();
}

bool TBasicLock::HeldForWriteByCaller() {
  std::lock_guard<std::mutex> l(FMutex);
  return FWriteCount > 0 && FWriter == std::this_thread::get_id();
}

IntfPtr<IChangeNotifyLock> CreateChangeNotifyLock(std::function<void()> changeProc) {
  return IntfPtr<IChangeNotifyLock>(new TBasicLock(std::move(changeProc)));
}

// ---- TPairedLock -----------------------------------------------------------

thread_local std::vector<std::pair<const TPairedLock*, TPairedLock::Taken>> TPairedLock::tTaken;

TPairedLock::TPairedLock(IntfPtr<IBasicLock> first, IntfPtr<IBasicLock> second)
    : FFirst(std::move(first)), FSecond(std::move(second)) {}

void TPairedLock::Push(Taken t) { tTaken.emplace_back(this, t); }

TPairedLock::Taken TPairedLock::Pop() {
  for (auto it = tTaken.rbegin(); it != tTaken.rend(); ++it) {
    if (it->first == this) {
      Taken t = it->second;
      tTaken.erase(std::next(it).base());
      return t;
    }
  }
  return {false, false};
}

bool TPairedLock::AcquireRead() {
  Taken t{FFirst->AcquireRead(), FSecond->AcquireRead()};
  Push(t);
  return true;  // the section always ends through ReleaseRead, which knows what was taken
}
void TPairedLock::ReleaseRead() {
  Taken t = Pop();
  if (t.second) FSecond->ReleaseRead();
  if (t.first) FFirst->ReleaseRead();
}
bool TPairedLock::AcquireWrite() {
  Taken t{FFirst->AcquireWrite(), FSecond->AcquireWrite()};
  Push(t);
  return true;
}
void TPairedLock::ReleaseWrite() {
  Taken t = Pop();
  if (t.second) FSecond->ReleaseWrite();
  if (t.first) FFirst->ReleaseWrite();
}
void TPairedLock::AcquireStop() {
  FFirst->AcquireStop();
  FSecond->AcquireStop();
}
void TPairedLock::ReleaseStop() {
  FSecond->ReleaseStop();
  FFirst->ReleaseStop();
}
bool TPairedLock::StopInProgress() const { return FFirst->StopInProgress() || FSecond->StopInProgress(); }

}  // namespace velmora
