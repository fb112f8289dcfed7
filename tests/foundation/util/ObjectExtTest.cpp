/*
 * Exercises access to properties and fields by name at run time, through accessors that must be
 * registered beforehand. CardRegistration fills the registry for Card once, and the tests then
 * read and write through ObjectExt and check the card through its own methods. A successful access
 * leaves the log empty, while a failed one yields a default or Fail and one error line.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/util/ObjectExt.h"
#include "tests/foundation/collections/LogCapture.h"

using Korvane::ObjectExt;
using TivraModule::TivraConstants;

namespace {

class Shape {
  public:
    // The virtual function makes Shape polymorphic, so the run-time type Card can be recovered
    // from a Shape pointer.
    virtual ~Shape() = default;
};

class Card : public Shape {
  public:
    std::string Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    int Rank() const { return rank_; }
    int Hidden() const { return hidden_; }

  private:
    // Friendship is needed to form the pointer to the private member hidden_ in the registration.
    friend struct CardRegistration;
    std::string title_ = "ace";
    int rank_ = 1;
    int hidden_ = 0;
};

struct CardRegistration {
    CardRegistration() {
        ObjectExt::RegisterProperty<Card, std::string>(
            "Title", [](const Card& c) { return c.Title(); },
            [](Card& c, std::string v) { c.SetTitle(std::move(v)); });
        // With no setter given, Rank is read-only, and a later attempt to set it must fail.
        ObjectExt::RegisterProperty<Card, int>("Rank", [](const Card& c) { return c.Rank(); });
        ObjectExt::RegisterProperty<Card, int>("Item", [](const Card&) { return 0; });
        ObjectExt::RegisterProperty<Card, int>("Item", [](const Card&) { return 1; });  // two of one name
        ObjectExt::RegisterField("hidden_", &Card::hidden_);
    }
};

}  // namespace

class ObjectExtTest : public LogCaptureTest {
  protected:
    // The function-local static is constructed one time per process, so repeating the suite does
    // not register the same names again.
    static void SetUpTestSuite() { static CardRegistration once; }
};

TEST_F(ObjectExtTest, PropertiesByNameOfTheRunTimeType) {
    Card card;
    const Shape* shape = &card;
    EXPECT_TRUE(ObjectExt::HasProperty(shape, "Title"));
    EXPECT_FALSE(ObjectExt::HasProperty(shape, "title")) << "case-sensitive";
    EXPECT_EQ("ace", ObjectExt::GetPropValue<std::string>(shape, "Title"));
    // The type is spelled out because a bare literal would be deduced as characters rather than
    // std::string, the type Title was registered with.
    EXPECT_EQ(TivraConstants::Success, ObjectExt::SetPropValue<std::string>(&card, "Title", "king"));
    EXPECT_EQ("king", card.Title());
    EXPECT_EQ(TivraConstants::Success, ObjectExt::SetFieldValue(&card, "hidden_", 4));
    EXPECT_EQ(4, card.Hidden());
    EXPECT_EQ(0u, LineCount());
}

TEST_F(ObjectExtTest, FailuresLogAnErrorAndAnswerTheDefault) {
    Card card;
    const Card* none = nullptr;
    struct Case {
        const char* name;
        bool ok;
    };
    // The calls run while the array is being built, so all seven errors are already logged when
    // the loop starts.
    const Case cases[] = {
        {"int from a text property", ObjectExt::GetPropValue<int>(&card, "Title") == 0},
        {"missing property", ObjectExt::GetPropValue<int>(&card, "Nope") == 0},
        {"absent object", !ObjectExt::HasProperty(none, "Title")},
        {"ambiguous name", !ObjectExt::HasProperty(&card, "Item")},
        {"read-only property", ObjectExt::SetPropValue(&card, "Rank", 3) == TivraConstants::Fail},
        {"value of another type", ObjectExt::SetPropValue(&card, "Title", 3) == TivraConstants::Fail},
        {"missing field", ObjectExt::SetFieldValue(&card, "nope", 1) == TivraConstants::Fail},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.ok) << c.name;
    EXPECT_EQ(std::size(cases), Lines(TivraModule::LogLevel::Error).size());
    // Refused writes must leave the card untouched, not merely report Fail.
    EXPECT_EQ(1, card.Rank());
    EXPECT_EQ("ace", card.Title());
}
