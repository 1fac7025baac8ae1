// A string list's attached objects looked up by class.
#include <gtest/gtest.h>

#include <memory>

#include "codec/archive_format.h"
#include "runtime/stream.h"
#include "runtime/string_list.h"

namespace {

// A class derived from the catalogue record.
class TTaggedInfo : public codec::TPackedFileInfo {};

TEST(ObjectAsTest, FindsTheClassAndItsDescendantsOnly) {
    runtime::TStringList list;
    // The checks below go by position, so the order matters: 0 has no object, 1 a plain
    // TListObject, 2 the record, 3 its descendant.
    list.Add("none");
    list.AddObject("plain", std::make_shared<runtime::TListObject>());
    list.AddObject("info", std::make_shared<codec::TPackedFileInfo>());
    list.AddObject("derived", std::make_shared<TTaggedInfo>());

    // Null is the answer both for an entry without an object and for one of another class, so the
    // result alone does not tell them apart.
    EXPECT_EQ(list.ObjectAs<codec::TPackedFileInfo>(0), nullptr) << "no object";
    EXPECT_EQ(list.ObjectAs<codec::TPackedFileInfo>(1), nullptr) << "a base object is not the derived class";
    // Equal addresses show that the attached object itself comes back, not a copy.
    EXPECT_EQ(list.ObjectAs<codec::TPackedFileInfo>(2), list.Objects(2).get()) << "the class itself";
    EXPECT_EQ(list.ObjectAs<codec::TPackedFileInfo>(3), list.Objects(3).get()) << "a descendant is one";
    EXPECT_EQ(list.ObjectAs<runtime::TListObject>(2), list.Objects(2).get()) << "every object is a TListObject";
    EXPECT_EQ(list.ObjectAs<runtime::TListObject>(0), nullptr);
}

}  // namespace
