// The component lock: re-entrant read, write and stop sections.
//
// Read sections may be shared between threads; a write section is exclusive;
// both are re-entrant for the thread that holds them (a writer may also read,
// a lone reader may upgrade to write). A stop section is a write section
// with one extra rule: from the moment a thread requests a stop section until
// that section ends, read and write requests of *other* threads do not block.
// They retry every millisecond and, once they see a stop in progress, go on
// without the lock. That lets a stopping thread wait for a worker thread that
// is itself waiting for the lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/Interfaced.h"

namespace velmora {

class IBasicLock;

// Lets the calling thread give up waiting for component locks while a
// condition of its own holds: within the scope, a lock request that would
// block returns without the lock (Held() false) once AAbort() is true, as a
// request does during another thread's stop section. For a worker whose
// waiting could hold up a thread that waits for the worker to end. AAbort
// runs under the lock's internal mutex: it must only read (an atomic flag).
class TLockWaitAbort {
 public:
  explicit TLockWaitAbort(std::function<bool()> AAbort);
  ~TLockWaitAbort();
  TLockWaitAbort(const TLockWaitAbort&) = delete;
  TLockWaitAbort& operator=(const TLockWaitAbort&) = delete;
  // Whether the calling thread's innermost scope says to give up now.
  static bool Now();

 private:
  std::function<bool()> FAbort;
  TLockWaitAbort* FOuter;
};

// A scoped lock section. Ends when destroyed or on Leave(). A section that
// went on without the lock (stop in progress) reports Held() false and
// releases nothing.
class TLockSection {
 public:
  enum class Kind { None, Read, Write, Stop };

  TLockSection() = default;
  TLockSection(IBasicLock* lock, Kind kind);
  TLockSection(TLockSection&& o) noexcept;
  TLockSection& operator=(TLockSection&& o) noexcept;
  TLockSection(const TLockSection&) = delete;
  TLockSection& operator=(const TLockSection&) = delete;
  ~TLockSection() { Leave(); }

  void Leave();
  bool Held() const { return FHeld; }
  Kind GetKind() const { return FKind; }

 private:
  IBasicLock* FLock = nullptr;
  Kind FKind = Kind::None;
  bool FHeld = false;
};

class IBasicLock : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3C1F6A2E-5B7D-4E90-8A1C-2D4F6B8E0A13}");

  TLockSection ReadLock() { return TLockSection(this, TLockSection::Kind::Read); }
  TLockSection WriteLock() { return TLockSection(this, TLockSection::Kind::Write); }
  TLockSection StopLock() { return TLockSection(this, TLockSection::Kind::Stop); }

  // Raw entry points behind the sections. Acquire* return whether the lock
  // is held (false: went on without it because a stop is in progress).
  virtual bool AcquireRead() = 0;
  virtual void ReleaseRead() = 0;
  virtual bool AcquireWrite() = 0;
  virtual void ReleaseWrite() = 0;
  virtual void AcquireStop() = 0;
  virtual void ReleaseStop() = 0;
  // True while some thread has requested or holds a stop section.
  virtual bool StopInProgress() const = 0;
};

class IChangeNotifyLock : public virtual IBasicLock {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8F2B4D6A-1E3C-4B5D-9F70-6A8C0E2B4D19}");
  // The procedure called when a guarded setter changed a value.
  virtual void SetChangeProc(std::function<void()> proc) = 0;
  virtual void NotifyChange() = 0;
};

class TBasicLock : public TInterfacedObject, public virtual IChangeNotifyLock {
 public:
  TBasicLock() = default;
  explicit TBasicLock(std::function<void()> changeProc) : FChangeProc(std::move(changeProc)) {}

  bool AcquireRead() override;
  void ReleaseRead() override;
  bool AcquireWrite() override;
  void ReleaseWrite() override;
  void AcquireStop() override;
  void ReleaseStop() override;
  bool StopInProgress() const override { return FStopRequests.load(std::memory_order_acquire) > 0; }

  void SetChangeProc(std::function<void()> proc) override;
  void NotifyChange() override;

  // For tests and diagnostics.
  bool HeldForWriteByCaller();

 private:
  struct Holder {
    std::thread::id FThread;
    int FCount;
  };
  static int* Find(std::vector<Holder>& list, std::thread::id id);
  bool CanWrite(std::thread::id self);
  bool Bypass(std::thread::id self);
  void Add(std::vector<Holder>& list, std::thread::id self);
  void Remove(std::vector<Holder>& list, std::thread::id self);

  std::mutex FMutex;
  std::condition_variable FCond;
  std::thread::id FWriter;
  int FWriteCount = 0;
  int FWritersWaiting = 0;
  std::vector<Holder> FReaders;
  std::vector<Holder> FStoppers;
  std::atomic<int> FStopRequests{0};
  std::mutex FProcMutex;
  std::function<void()> FChangeProc;
};

IntfPtr<IChangeNotifyLock> CreateChangeNotifyLock(std::function<void()> changeProc = {});

// Takes two locks together, always in the same order (first, then second),
// and releases them in reverse.
class TPairedLock : public TInterfacedObject, public virtual IBasicLock {
 public:
  TPairedLock(IntfPtr<IBasicLock> first, IntfPtr<IBasicLock> second);
  bool AcquireRead() override;
  void ReleaseRead() override;
  bool AcquireWrite() override;
  void ReleaseWrite() override;
  void AcquireStop() override;
  void ReleaseStop() override;
  bool StopInProgress() const override;

 private:
  // Which of the two a section of the calling thread actually holds is
  // remembered per nesting level, so a pass without the lock releases
  // nothing.
  struct Taken {
    bool first;
    bool second;
  };
  static thread_local std::vector<std::pair<const TPairedLock*, Taken>> tTaken;
  void Push(Taken t);
  Taken Pop();
  IntfPtr<IBasicLock> FFirst;
  IntfPtr<IBasicLock> FSecond;
};

}  // namespace velmora
