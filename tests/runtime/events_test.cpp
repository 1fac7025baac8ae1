// The events of the toolkit's controls and the codec's progress: a method of an object,
// bound when assigned.
#include <gtest/gtest.h>

#include <string>

#include "runtime/events.h"

namespace {

struct Listener {
    std::string log;
    void Notify(int sender) { log += "notify " + std::to_string(sender) + ";"; }
    void Other(int sender) { log += "other " + std::to_string(sender) + ";"; }
    void Query(int sender, bool& canClose) {
        log += "query " + std::to_string(sender) + ";";
        canClose = false;
    }
};

TEST(Event, EmptyUntilBoundThenCallsTheMethodOfItsObject) {
    runtime::TEvent<int> event;
    EXPECT_FALSE(event);

    Listener first;
    Listener second;
    event = runtime::Bind<&Listener::Notify>(&first);
    ASSERT_TRUE(event);
    event(1);
    // A copy calls the same object; rebinding changes the method and the object.
    const runtime::TEvent<int> copy = event;
    event = runtime::Bind<&Listener::Other>(&second);
    copy(2);
    event(3);
    EXPECT_EQ(first.log, "notify 1;notify 2;");
    EXPECT_EQ(second.log, "other 3;");

    // A reference parameter reaches the method as a reference.
    runtime::TEvent<int, bool&> query = runtime::Bind<&Listener::Query>(&second);
    bool canClose = true;
    query(4, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(second.log, "other 3;query 4;");
}

}  // namespace
