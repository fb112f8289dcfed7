/*
 * Matches a live range of item views to the visible window, once per LateUpdate. UpdateItems runs
 * RunUpdate, which derives the window from the scroll position and then grows or trims the range
 * one item at a time through the NewItem and DeleteItem steps. createdObjects, displayedMin and
 * displayedMax describe the same range and have to change together. Offsets are measured downward
 * from the top of the content, so views are placed at negative y. Reset restarts the range when
 * there is nothing to extend.
 */
#include "presentation/scroll/VerticalAutoContent.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {
namespace {

std::string Num(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The smallest positive float: a step below it is zero or negative, while real movement passes.
// Adding size 1 to an edge at 100000000 leaves the float unchanged, so the loop throws instead of
// spinning forever.
constexpr float kMinStep = std::numeric_limits<float>::denorm_min();

}  // namespace

engine::RectTransform* VerticalAutoContent::RectArea() {
    if (!rectArea_) rectArea_ = dynamic_cast<engine::RectTransform*>(transform());
    return rectArea_.Get();
}

// The steps fetch the generator here before they touch the list, so a missing one throws with the
// range unchanged.
IAutoContentGenerator& VerticalAutoContent::Gen() const {
    if (generator_ == nullptr) throw TivraException("Generator is null");
    return *generator_;
}

void VerticalAutoContent::ReadProperties(const engine::TemplateProperties& p) {
    if (p.Has("viewRectArea")) viewRectArea = p.GetReference<engine::RectTransform>("viewRectArea");
}

// The old generator gets its views back before the pointer changes; in play mode the closing
// ClearCells then finds an empty map and only zeroes the range.
std::int32_t VerticalAutoContent::SetGenerator(IAutoContentGenerator* generator) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // The live views go back to the generator that made them.
        if (engine::Application::isPlaying()) ClearCreatedObjects(generator_);
        generator_ = generator;
        // The height is taken from the generator once, here; this class does not resize the area
        // when the total changes later.
        if (engine::RectTransform* area = RectArea())
            area->SetSizeDelta({0, generator != nullptr ? generator->GetTotalSize() : 0.0f});
        return ClearCells();
    };
}

// With no live view left, the next update goes through Reset and rebuilds from the current scroll
// position. Outside play mode it reports success and changes nothing.
std::int32_t VerticalAutoContent::ClearCells() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (!engine::Application::isPlaying()) return TivraConstants::Success;
        displayedMin = 0;
        displayedMax = 0;
        emptyIndex_ = 0;
        ClearCreatedObjects(generator_);
        return TivraConstants::Success;
    };
}

// The views are moved to a local map first, so an OnRelease that reaches back into this list sees
// it empty and cannot disturb the loop. With no generator the references are just dropped.
void VerticalAutoContent::ClearCreatedObjects(IAutoContentGenerator* releaseTo) {
    auto live = std::move(createdObjects);
    createdObjects.clear();
    if (releaseTo == nullptr) return;
    for (auto& [index, view] : live) releaseTo->OnRelease(view.Get());
}

// Here height is the offset of the item's top edge, not its size.
void VerticalAutoContent::CreateItem(std::int32_t itemIndex, float height) {
    IAutoContentGenerator& gen = Gen();
    engine::RectTransform* view = gen.OnInstantiate();
    if (view == nullptr) throw TivraException("Cannot Instantiate: " + std::to_string(itemIndex));
    createdObjects[itemIndex] = view;
    engine::RectTransform* area = RectArea();
    view->SetParent(area, false);
    const float size = gen.GetSize(itemIndex);
    const float width = area != nullptr ? area->rect().width : 0.0f;
    // Places the view by its middle: with width 200, offset 300 and size 50 it lands at (100,
    // -325). This follows SetParent because the position is local to the area.
    view->SetLocalPosition({width * 0.5f, -height - size * 0.5f, 0});
    view->SetLocalScale({1, 1, 1});
    view->gameObject()->SetActive(true);
    gen.OnUpdateItemInfo(itemIndex, view);
}

void VerticalAutoContent::NewItemAtEnd(float viewMin) {
    IAutoContentGenerator& gen = Gen();
    std::int32_t index = emptyIndex_;
    if (!createdObjects.empty()) {
        const std::int32_t last = createdObjects.rbegin()->first;
        // Guards the last + 1 below, which would overflow a signed 32-bit index.
        if (last == std::numeric_limits<std::int32_t>::max())
            throw TivraException("No item after " + std::to_string(last));
        index = last + 1;
    }
    const float size = gen.GetSize(index);
    // An item wholly above the view only moves the edge.
    if (!(displayedMax + size < viewMin)) CreateItem(index, displayedMax);
    displayedMax += size;
}

// The new index comes from the first live item, so an empty list has nothing to count back from.
// Both error paths leave displayedMin alone, which RunUpdate's progress check turns into an
// exception.
void VerticalAutoContent::NewItemAtStart(float viewMax) {
    if (createdObjects.empty()) {
        engine::Console::LogError("EmptyList Require Added Last.");
        return;
    }
    const std::int32_t first = createdObjects.begin()->first;
    if (first == 0) {
        engine::Console::LogError("Inserting Previous Zero is banned.");
        return;
    }
    IAutoContentGenerator& gen = Gen();
    const std::int32_t index = first - 1;
    const float size = gen.GetSize(index);
    const float top = displayedMin - size;
    if (!(top > viewMax)) CreateItem(index, top);
    displayedMin -= size;
}

void VerticalAutoContent::DeleteItemAtEnd() {
    if (createdObjects.empty()) {
        engine::Console::LogError("EmptyList Cannot Delete.");
        return;
    }
    IAutoContentGenerator& gen = Gen();
    auto last = std::prev(createdObjects.end());
    // Subtracts what NewItemAtEnd added, so GetSize has to return the same value for an index as
    // long as its view is live; otherwise the edges drift.
    displayedMax -= gen.GetSize(last->first);
    // The pointer is read before erase destroys the entry, and the release comes last, so the
    // generator's callback sees a list without this item.
    engine::RectTransform* view = last->second.Get();
    createdObjects.erase(last);
    gen.OnRelease(view);
}

void VerticalAutoContent::DeleteItemAtStart() {
    if (createdObjects.empty()) {
        engine::Console::LogError("EmptyList Cannot Delete.");
        return;
    }
    IAutoContentGenerator& gen = Gen();
    auto first = createdObjects.begin();
    displayedMin += gen.GetSize(first->first);
    engine::RectTransform* view = first->second.Get();
    createdObjects.erase(first);
    gen.OnRelease(view);
}

void VerticalAutoContent::Reset(float viewMin) {
    IAutoContentGenerator& gen = Gen();
    ClearCreatedObjects(&gen);
    const float total = gen.GetTotalSize();
    float offset = 0;
    std::int32_t index = 0;
    // Walks from item 0, so the cost grows with the scroll depth. With sizes of 100 and viewMin
    // 250 it passes items 0 and 1 and stops at index 2, offset 200, because that item ends at 300.
    // An item ending exactly at viewMin is passed.
    while (offset < total && index < std::numeric_limits<std::int32_t>::max()) {
        const float size = gen.GetSize(index);
        // A non-positive size cannot be walked past; the growing step reports it.
        if (!(size > 0) || offset + size > viewMin) break;
        offset += size;
        ++index;
    }
    emptyIndex_ = index;
    displayedMin = offset;
    displayedMax = offset;
}

void VerticalAutoContent::UpdateItems() {
    // Having no generator is a normal idle state, so this returns before Gen() could throw.
    if (generator_ == nullptr) return;
    TIVRA_GUARD_ZERO(Utility) {
        RunUpdate();
    };
}

void VerticalAutoContent::RunUpdate() {
    IAutoContentGenerator& gen = Gen();
    engine::RectTransform* area = RectArea();
    if (area == nullptr) return;
    // Pulling the content past its top gives a negative y, which counts as 0. The lower edge is
    // capped by the total: with total 1000, y 950 and height 200 the window is 950 to 1000, so no
    // item past the end is requested.
    const float viewMin = std::max(area->localPosition().y, 0.0f);
    const float viewHeight = viewRectArea ? viewRectArea->rect().height : 0.0f;
    const float viewMax = std::min(gen.GetTotalSize(), viewMin + viewHeight);

    // No live view, or a jump past the whole live range: start again at the view's top.
    if (createdObjects.empty() || viewMin > displayedMax || viewMax < displayedMin) Reset(viewMin);

    while (displayedMax < viewMax) {
        const float before = displayedMax;
        NewItemAtEnd(viewMin);
        if (displayedMax - before < kMinStep)
            throw TivraException("displayedMax Must Increase: " + Num(displayedMax));
    }
    // Tests the top of the last item: with displayedMax 500, size 100 and viewMax 380, its top at
    // 400 is out of view and it goes; the next one, with its top at 300, stays.
    while (!createdObjects.empty() && displayedMax - gen.GetSize(createdObjects.rbegin()->first) > viewMax) {
        const float before = displayedMax;
        DeleteItemAtEnd();
        if (before - displayedMax < kMinStep)
            throw TivraException("displayedMax Must Decrease: " + Num(displayedMax));
    }
    while (displayedMin > viewMin) {
        const float before = displayedMin;
        NewItemAtStart(viewMax);
        if (before - displayedMin < kMinStep)
            throw TivraException("displayedMin Must Decrease: " + Num(displayedMin) + ", " + Num(viewMin));
    }
    // The mirror case tests the bottom of the first item, so one partly in view is kept.
    while (!createdObjects.empty() && displayedMin + gen.GetSize(createdObjects.begin()->first) < viewMin) {
        const float before = displayedMin;
        DeleteItemAtStart();
        if (displayedMin - before < kMinStep)
            throw TivraException("displayedMin Must Increase: " + Num(displayedMin));
    }
}

void VerticalAutoContent::LateUpdate() {
    UpdateItems();
}

}  // namespace TivraModule
