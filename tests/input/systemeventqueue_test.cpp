/*
 * Checks how a queue offers one mutable event record to its handlers by falling priority and then
 * to its transformers. The recording doubles append "name:type" to a log shared within the test,
 * so comparing that log shows both who was called and in which order. Their react callbacks set
 * flags, post nested events, create or destroy handlers, or throw while a dispatch is under way.
 * Handlers join the queue on construction and leave it on destruction, so each test declares the
 * queue before them and it outlives them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/systemeventqueue.h"

namespace vantorq {
namespace {

using Log = std::vector<std::string>;

class RecordingHandler : public SystemEventHandler {
 public:
  RecordingHandler(SystemEventQueue& queue, int priority, std::string name, Log& log)
      : SystemEventHandler(queue, priority), name_(std::move(name)), log_(log) {}

  // May stay empty. It runs after the entry is logged, so a call that throws or destroys a handler
  // has already left its trace.
  std::function<void(SystemEvent&)> react;

  void OnSystemEvent(SystemEvent& event) override {
    log_.push_back(name_ + ":" + std::to_string(event.type));
    if (react) react(event);
  }

 private:
  std::string name_;
  Log& log_;
};

class RecordingTransformer : public MessageTransformerInterface {
 public:
  RecordingTransformer(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  std::function<void(SystemEvent&)> react;
  int reloads = 0;

  void Transform(SystemEvent& event) override {
    log_.push_back(name_ + ":" + std::to_string(event.type));
    if (react) react(event);
  }
  void Reload() override { ++reloads; }

 private:
  std::string name_;
  Log& log_;
};

// Leaves Reload to the interface's default, which ReloadTransformers must be able to call.
class PlainTransformer : public MessageTransformerInterface {
 public:
  void Transform(SystemEvent&) override {}
};

SystemEvent Make(SystemEventType type) { return SystemEvent(type); }

TEST(SystemEventQueue, OffersHighestPriorityFirstAndLaterRegistrationsFirstAmongEquals) {
  SystemEventQueue queue;
  Log log;
  RecordingHandler a(queue, 0, "a", log);
  RecordingHandler debug(queue, 1, "debug", log);
  RecordingHandler b(queue, 0, "b", log);
  RecordingHandler low(queue, -3, "low", log);
  auto event = Make(SystemEventType::Focus);
  queue.PostSystemEvent(event);
  // Focus has the value 1. debug (1) leads, b precedes a because it joined later at the same
  // priority 0, and low (-3) ends.
  EXPECT_EQ(log, (Log{"debug:1", "b:1", "a:1", "low:1"}));
}

struct FlagCase {
  const char* name;
  SystemEventType type;
  bool consumed;
  bool stop;
  bool ends;
};

class FlagEndsDispatch : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagEndsDispatch, OnlyStopOrConsumedInputEndsTheDispatch) {
  const FlagCase c = GetParam();
  SystemEventQueue queue;
  Log log;
  RecordingHandler lower(queue, 0, "lower", log);
  RecordingHandler upper(queue, 1, "upper", log);
  upper.react = [&](SystemEvent& event) {
    event.consumed = c.consumed;
    event.stop = c.stop;
  };
  auto* transformer = new RecordingTransformer("t", log);
  queue.AddTransformer(std::unique_ptr<MessageTransformerInterface>(transformer));

  auto event = Make(c.type);
  queue.PostSystemEvent(event);
  const std::string code = std::to_string(static_cast<int>(c.type));
  if (c.ends) {
    EXPECT_EQ(log, (Log{"upper:" + code}));
  } else {
    EXPECT_EQ(log, (Log{"upper:" + code, "lower:" + code, "t:" + code}));
  }
  // The flags stay in the caller's record.
  EXPECT_EQ(event.consumed, c.consumed);
  EXPECT_EQ(event.stop, c.stop);
}

// consumed ends the dispatch for device input and GameActionInput, but not for FramebufferSize,
// MenuActionInput, Frame or JoystickConnection, where lower and t still see the record with the
// flag set. stop ends it for Close and for MenuActionInput, which consumed alone does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlagEndsDispatch,
    ::testing::Values(
        FlagCase{"KeyConsumed", SystemEventType::Key, true, false, true},
        FlagCase{"CharConsumed", SystemEventType::Char, true, false, true},
        FlagCase{"CursorPosConsumed", SystemEventType::CursorPos, true, false, true},
        FlagCase{"MouseButtonConsumed", SystemEventType::MouseButton, true, false, true},
        FlagCase{"ScrollConsumed", SystemEventType::Scroll, true, false, true},
        FlagCase{"JoystickAxisConsumed", SystemEventType::JoystickAxis, true, false, true},
        FlagCase{"JoystickButtonConsumed", SystemEventType::JoystickButton, true, false, true},
        FlagCase{"GameActionInputConsumed", SystemEventType::GameActionInput, true, false, true},
        FlagCase{"FramebufferSizeConsumed", SystemEventType::FramebufferSize, true, false, false},
        FlagCase{"MenuActionInputConsumed", SystemEventType::MenuActionInput, true, false, false},
        FlagCase{"FrameConsumed", SystemEventType::Frame, true, false, false},
        FlagCase{"JoystickConnectionConsumed", SystemEventType::JoystickConnection, true, false,
                 false},
        FlagCase{"CloseStopped", SystemEventType::Close, false, true, true},
        FlagCase{"MenuActionInputStopped", SystemEventType::MenuActionInput, false, true, true},
        FlagCase{"KeyUntouched", SystemEventType::Key, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemEventQueue, TransformerActionsReachAllHandlersBeforeTheNextTransformer) {
  SystemEventQueue queue;
  Log log;
  RecordingHandler a(queue, 0, "a", log);
  RecordingHandler b(queue, 1, "b", log);
  // The queue owns both after AddTransformer; the raw pointer stays valid for setting react
  // because the queue is still alive then.
  auto* mapping = new RecordingTransformer("map", log);
  auto* second = new RecordingTransformer("second", log);
  queue.AddTransformer(std::unique_ptr<MessageTransformerInterface>(mapping));
  queue.AddTransformer(std::unique_ptr<MessageTransformerInterface>(second));
  mapping->react = [&](SystemEvent& event) {
    // Without this check an action that reached the mapping would post another action and recurse
    // without end.
    if (!event.Is(SystemEventType::Key)) return;
    SystemEvent action(SystemEventType::GameActionInput);
    action.code = 3;
    queue.PostSystemEvent(action);
    // The nested record's flags never touch the input event.
    EXPECT_FALSE(event.consumed);
  };
  b.react = [](SystemEvent& event) {
    if (event.Is(SystemEventType::GameActionInput)) event.consumed = true;
  };

  auto key = Make(SystemEventType::Key);
  queue.PostSystemEvent(key);
  // Key is 13 and GameActionInput 18. The nested post runs to its end before second sees the key.
  // b consumes the action, which keeps it from a and from both transformers, so neither a:18 nor
  // map:18 appears.
  EXPECT_EQ(log, (Log{"b:13", "a:13", "map:13", "b:18", "second:13"}));
  EXPECT_FALSE(key.consumed);
}

TEST(SystemEventQueue, HandlerDestroyedDuringDispatchIsNotCalled) {
  SystemEventQueue queue;
  Log log;
  auto victim = std::make_unique<RecordingHandler>(queue, 0, "victim", log);
  RecordingHandler killer(queue, 1, "killer", log);
  // Frees a lower handler that the running dispatch has yet to reach; calling it afterwards would
  // use a dead object.
  killer.react = [&](SystemEvent&) { victim.reset(); };
  auto event = Make(SystemEventType::Focus);
  queue.PostSystemEvent(event);
  EXPECT_EQ(log, (Log{"killer:1"}));
  EXPECT_EQ(queue.HandlerCount(), 1u);
}

TEST(SystemEventQueue, HandlerDestroyedInsideNestedPostIsSkippedByTheOuterDispatch) {
  SystemEventQueue queue;
  Log log;
  auto victim = std::make_unique<RecordingHandler>(queue, 0, "victim", log);
  RecordingHandler poster(queue, 2, "poster", log);
  RecordingHandler killer(queue, 1, "killer", log);
  poster.react = [&](SystemEvent& event) {
    // poster also hears the Close it posts itself; this guard stops it from posting again for that
    // one.
    if (!event.Is(SystemEventType::Focus)) return;
    SystemEvent nested(SystemEventType::Close);
    queue.PostSystemEvent(nested);
  };
  killer.react = [&](SystemEvent& event) {
    if (event.Is(SystemEventType::Close)) victim.reset();
  };
  auto event = Make(SystemEventType::Focus);
  queue.PostSystemEvent(event);
  // Focus (1) reaches poster, whose nested Close (0) goes to poster and killer. killer destroys
  // victim there, so the nested dispatch ends without it, and the outer one resumes with killer:1
  // and must skip it too.
  EXPECT_EQ(log, (Log{"poster:1", "poster:0", "killer:0", "killer:1"}));
}

TEST(SystemEventQueue, HandlerRegisteredDuringDispatchHearsOnlyLaterEvents) {
  SystemEventQueue queue;
  Log log;
  std::unique_ptr<RecordingHandler> late;
  RecordingHandler first(queue, 0, "first", log);
  first.react = [&](SystemEvent&) {
    // Creates late once; without the check each later event would replace it. Priority 5 puts it
    // ahead of first, so the second post lists it first, while the first post must leave it out.
    if (!late) late = std::make_unique<RecordingHandler>(queue, 5, "late", log);
  };
  auto event = Make(SystemEventType::Focus);
  queue.PostSystemEvent(event);
  EXPECT_EQ(log, (Log{"first:1"}));
  log.clear();
  queue.PostSystemEvent(event);
  EXPECT_EQ(log, (Log{"late:1", "first:1"}));
}

TEST(SystemEventQueue, ReloadReachesEveryTransformerInOrderAndDefaultsDoNothing) {
  SystemEventQueue queue;
  Log log;
  auto* first = new RecordingTransformer("first", log);
  queue.AddTransformer(std::make_unique<PlainTransformer>());
  queue.AddTransformer(std::unique_ptr<MessageTransformerInterface>(first));
  queue.ReloadTransformers();
  queue.ReloadTransformers();
  EXPECT_EQ(first->reloads, 2);
  // Reload must not send anything through Transform, which would log.
  EXPECT_TRUE(log.empty());

  // Nothing registered, nothing to do.
  SystemEventQueue empty;
  auto event = Make(SystemEventType::Key);
  empty.PostSystemEvent(event);
  EXPECT_FALSE(event.consumed);
}

TEST(SystemEventQueue, AThrowingHandlerLeavesTheQueueUsable) {
  SystemEventQueue queue;
  Log log;
  RecordingHandler thrower(queue, 1, "thrower", log);
  RecordingHandler other(queue, 0, "other", log);
  thrower.react = [](SystemEvent& event) {
    if (event.Is(SystemEventType::Close)) throw std::runtime_error("boom");
  };
  auto close = Make(SystemEventType::Close);
  // The exception reaches the caller of PostSystemEvent. The Focus posted next must still go to
  // both handlers in order, so unwinding may leave no half-finished dispatch behind.
  EXPECT_THROW(queue.PostSystemEvent(close), std::runtime_error);
  log.clear();
  auto focus = Make(SystemEventType::Focus);
  queue.PostSystemEvent(focus);
  EXPECT_EQ(log, (Log{"thrower:1", "other:1"}));
}

}  // namespace
}  // namespace vantorq
