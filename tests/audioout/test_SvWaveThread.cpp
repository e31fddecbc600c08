// The wave thread: messages from the driver's thread reach the handler in
// order on the wave thread; nothing is lost to a failing handler, nothing is
// written through a failed allocation, and records left at the end are
// freed unprocessed.
#include "audioout/SvWaveThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/TestWait.h"

namespace velmora {
namespace {

using testsupport::WaitUntil;

struct TSeen {
  std::uint32_t Msg;
  std::intptr_t Hwo;
  PWaveHdr Hdr;
  std::thread::id Thread;
};

// Records what the handler receives; can hold the handler in one message
// until released, and throw on chosen messages.
class THandler {
 public:
  TSvWaveProcessMessage Bind() {
    return [this](std::uint32_t uMsg, std::intptr_t hwo, PWaveHdr hdr) { Handle(uMsg, hwo, hdr); };
  }
  std::vector<TSeen> Seen() {
    std::lock_guard<std::mutex> l(FMutex);
    return FSeen;
  }
  std::size_t Count() { return Seen().size(); }
  std::uint32_t HoldOn = 0;
  std::uint32_t ThrowOn = 0;
  void Release() {
    {
      std::lock_guard<std::mutex> l(FMutex);
      FReleased = true;
    }
    FCond.notify_all();
  }
  bool Holding() {
    std::lock_guard<std::mutex> l(FMutex);
    return FHolding;
  }

 private:
  void Handle(std::uint32_t uMsg, std::intptr_t hwo, PWaveHdr hdr) {
    std::unique_lock<std::mutex> l(FMutex);
    FSeen.push_back({uMsg, hwo, hdr, std::this_thread::get_id()});
    if (uMsg == HoldOn) {
      FHolding = true;
      FCond.wait(l, [this] { return FReleased; });
    }
    if (uMsg == ThrowOn) throw std::runtime_error("handler failed");
  }
  std::mutex FMutex;
  std::condition_variable FCond;
  std::vector<TSeen> FSeen;
  bool FReleased = false;
  bool FHolding = false;
};

// A wave thread whose node allocations can be made to fail.
class TFailingWaveThread : public TSvWaveThread {
 public:
  using TSvWaveThread::TSvWaveThread;
  std::atomic<int> FailNext{0};
  std::atomic<int> Allocated{0};

 protected:
  PSvWaveItemNode NewNode() override {
    if (FailNext > 0) {
      --FailNext;
      return nullptr;
    }
    ++Allocated;
    return TSvWaveThread::NewNode();
  }
};

WAVEHDR gHeaders[8];

TEST(SvWaveThread, MessagesReachTheHandlerInOrderOnTheWaveThread) {
  THandler handler;
  auto thread = TBasicThread::Create<TSvWaveThread>(nullptr, handler.Bind());
  // Pushed from another thread, as the driver does.
  std::thread driver([&] {
    for (int i = 0; i < 100; ++i) thread->PushRecord(WOM_DONE, 7, &gHeaders[i % 8]);
  });
  driver.join();
  ASSERT_TRUE(WaitUntil([&] { return handler.Count() == 100; }));
  const auto seen = handler.Seen();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(seen[i].Hdr, &gHeaders[i % 8]) << i;
    EXPECT_EQ(seen[i].Msg, WOM_DONE);
    EXPECT_EQ(seen[i].Hwo, 7);
    EXPECT_EQ(seen[i].Thread, thread->ThreadID());
  }
  EXPECT_NE(seen[0].Thread, std::this_thread::get_id());
  thread = nullptr;
}

// The semaphore counts at most 2000 messages. While the handler is held,
// the driver reports 2500 more: the ones beyond the count are still handed
// on, in order, once the handler is free again.
TEST(SvWaveThread, MessagesBeyondTheSemaphoreMaximumAreNotStranded) {
  THandler handler;
  handler.HoldOn = WOM_OPEN;
  auto thread = TBasicThread::Create<TSvWaveThread>(nullptr, handler.Bind());
  thread->PushRecord(WOM_OPEN, 1, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return handler.Holding(); }));
  constexpr int kBeyond = 2500;
  for (int i = 0; i < kBeyond; ++i) thread->PushRecord(WOM_DONE, 1, &gHeaders[i % 8]);
  handler.Release();
  ASSERT_TRUE(WaitUntil([&] { return handler.Count() == kBeyond + 1; }))
      << handler.Count() << " handled, " << thread->QueuedRecords() << " left queued";
  const auto seen = handler.Seen();
  for (int i = 0; i < kBeyond; ++i) ASSERT_EQ(seen[i + 1].Hdr, &gHeaders[i % 8]) << i;
  // Later messages still get through one by one.
  thread->PushRecord(WOM_CLOSE, 1, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return handler.Count() == kBeyond + 2; }));
  EXPECT_EQ(thread->QueuedRecords(), 0);
}

TEST(SvWaveThread, AFailingHandlerDoesNotEndTheThread) {
  THandler handler;
  handler.ThrowOn = WOM_OPEN;
  auto thread = TBasicThread::Create<TSvWaveThread>(nullptr, handler.Bind());
  thread->PushRecord(WOM_OPEN, 1, nullptr);
  thread->PushRecord(WOM_DONE, 1, &gHeaders[0]);
  thread->PushRecord(WOM_CLOSE, 1, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return handler.Count() == 3; }));
  EXPECT_FALSE(thread->Finished());
  EXPECT_EQ(handler.Seen()[2].Msg, WOM_CLOSE);
}

TEST(SvWaveThread, AFailedAllocationDropsOnlyThatMessage) {
  THandler handler;
  auto thread = TBasicThread::Create<TFailingWaveThread>(nullptr, handler.Bind());
  thread->FailNext = 1;
  thread->PushRecord(WOM_DONE, 1, &gHeaders[0]);
  thread->PushRecord(WOM_DONE, 1, &gHeaders[1]);
  ASSERT_TRUE(WaitUntil([&] { return handler.Count() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(handler.Count(), 1u);
  EXPECT_EQ(handler.Seen()[0].Hdr, &gHeaders[1]);
}

TEST(SvWaveThread, ReleasingEndsTheThreadAndFreesQueuedRecordsUnprocessed) {
  THandler handler;
  handler.HoldOn = WOM_OPEN;
  auto thread = TBasicThread::Create<TFailingWaveThread>(nullptr, handler.Bind());
  TFailingWaveThread* raw = thread.get();
  thread->PushRecord(WOM_OPEN, 1, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return handler.Holding(); }));
  thread->PushRecord(WOM_DONE, 1, &gHeaders[0]);
  thread->PushRecord(WOM_DONE, 1, &gHeaders[1]);
  EXPECT_EQ(raw->QueuedRecords(), 2);

  // The release waits for the thread, which is held in its handler: let it
  // go once the thread has been told to end.
  std::thread releaser([&] { thread = nullptr; });
  ASSERT_TRUE(WaitUntil([&] { return raw->Terminated(); }));
  // Terminated: later messages are not even allocated.
  const int allocated = raw->Allocated;
  raw->PushRecord(WOM_DONE, 1, &gHeaders[2]);
  EXPECT_EQ(raw->Allocated, allocated);
  handler.Release();
  releaser.join();

  // Only the message being handled ran; the queued ones were freed (the
  // address sanitizer build reports any that were not).
  ASSERT_EQ(handler.Count(), 1u);
  EXPECT_EQ(handler.Seen()[0].Msg, WOM_OPEN);
}

TEST(SvWaveThread, ClearRecordsEmptiesTheList) {
  THandler handler;
  handler.HoldOn = WOM_OPEN;
  auto thread = TBasicThread::Create<TSvWaveThread>(nullptr, handler.Bind());
  thread->ClearRecords();
  thread->PushRecord(WOM_OPEN, 1, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return handler.Holding(); }));
  for (int i = 0; i < 5; ++i) thread->PushRecord(WOM_DONE, 1, &gHeaders[i]);
  thread->Lock();
  thread->ClearRecords();
  thread->Unlock();
  handler.Release();
  // The signals of the cleared records find nothing; a new message still
  // comes through.
  thread->PushRecord(WOM_CLOSE, 1, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return handler.Count() == 2; }));
  EXPECT_EQ(handler.Seen()[1].Msg, WOM_CLOSE);
}

}  // namespace
}  // namespace velmora
