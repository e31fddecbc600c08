#include "audioout/SvWaveThread.h"

#include <new>

#include "platform/runtime/LockComponent.h"

namespace velmora {

TSvWaveThread::TSvWaveThread(const TLockComponent* AOwner, TSvWaveProcessMessage AOnProcess)
    : TBasicThread(ComponentThreadName(AOwner, "TSvWaveThread"), TThreadPriority::tpHighest),
      FOnProcess(std::move(AOnProcess)) {}

TSvWaveThread::~TSvWaveThread() { ClearRecords(); }

PSvWaveItemNode TSvWaveThread::NewNode() { return new (std::nothrow) TSvWaveItemNode; }

void TSvWaveThread::PushRecord(std::uint32_t uMsg, std::intptr_t hwo, PWaveHdr AWaveHdr) {
  if (Terminated()) return;
  PSvWaveItemNode node = NewNode();
  // Out of memory in the driver's thread: this message is lost, nothing is
  // written through the failed allocation.
  if (!node) return;
  *node = {nullptr, hwo, uMsg, AWaveHdr};
  TCriticalSectionGuard guard(FSection);
  if (FLastNode)
    FLastNode->Next = node;
  else
    FFirstNode = node;
  FLastNode = node;
  // Past the maximum count the release fails; the node stays queued and is
  // taken at a later signal.
  FSemaphore.Release(1);
}

bool TSvWaveThread::PopRecord(std::uint32_t& uMsg, std::intptr_t& hwo, PWaveHdr& AWaveHdr) {
  PSvWaveItemNode node;
  {
    TCriticalSectionGuard guard(FSection);
    node = FFirstNode;
    if (!node) return false;
    FFirstNode = node->Next;
    if (!FFirstNode) FLastNode = nullptr;
  }
  uMsg = node->uMsg;
  hwo = node->hwo;
  AWaveHdr = node->WaveHdr;
  delete node;
  return true;
}

void TSvWaveThread::ClearRecords() {
  PSvWaveItemNode node;
  {
    TCriticalSectionGuard guard(FSection);
    node = std::exchange(FFirstNode, nullptr);
    FLastNode = nullptr;
  }
  while (node) delete std::exchange(node, node->Next);
}

int TSvWaveThread::QueuedRecords() {
  TCriticalSectionGuard guard(FSection);
  int n = 0;
  for (PSvWaveItemNode p = FFirstNode; p; p = p->Next) ++n;
  return n;
}

void TSvWaveThread::Terminate() {
  TBasicThread::Terminate();
  FSemaphore.Release(1);
  WaitFor();
}

void TSvWaveThread::Execute() {
  while (!Terminated()) {
    FSemaphore.Wait();
    // One wait takes one record. Records pushed while the semaphore was at
    // its maximum have no count of their own: they are taken once the
    // counts have run out, so that none is stranded in the list (the
    // output would wait for those buffers forever).
    do {
      if (Terminated()) break;
      std::uint32_t uMsg = 0;
      std::intptr_t hwo = 0;
      PWaveHdr hdr = nullptr;
      bool taken;
      {
        TCriticalSectionGuard guard(FSection);
        taken = PopRecord(uMsg, hwo, hdr);
        if (Terminated()) break;
      }
      if (!taken) break;
      if (!FOnProcess) continue;
      // A failure while handling one message (already reported by the
      // output before it raised) must not end the thread: the completions
      // after it still have to be handled.
      try {
        FOnProcess(uMsg, hwo, hdr);
      } catch (...) {
      }
    } while (FSemaphore.Count() == 0);
  }
  // What is left is dropped unprocessed.
  std::uint32_t uMsg;
  std::intptr_t hwo;
  PWaveHdr hdr;
  while (PopRecord(uMsg, hwo, hdr)) {
  }
}

}  // namespace velmora
