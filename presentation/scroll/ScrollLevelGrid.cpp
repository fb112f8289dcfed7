/*
 * Builds a tree of pages, rows, columns and level copies under the scroll view's content and
 * reports it to a listener. Rebuild first retires the old pages, then GetPage reuses or creates
 * each page and hands it to UpdateRow, which calls UpdateCol for its rows. During play
 * UpdateLevels then walks the finished tree, and the pager is refreshed last. The setters rebuild
 * only outside play, so during play a changed setting has no effect until Rebuild is called.
 * _pagePool holds the pages made so far, _pages those of the current build in page order.
 */
#include "presentation/scroll/ScrollLevelGrid.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/LayoutGroup.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/scroll/HorizontalScrollSnap.h"

namespace TivraModule {
namespace {

engine::RectTransform* NewRect(const std::string& name, engine::Transform* parent) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetLocalScale({1, 1, 1});
    return rt;
}

// The copy's rectangle (one is put in when the template root has a plain transform).
engine::RectTransform* CopyOf(const engine::RectTransform* original, engine::Transform* parent) {
    engine::GameObject* copy = engine::Instantiate(original->gameObject(), parent);
    if (copy == nullptr) return nullptr;
    auto* rt = copy->GetComponent<engine::RectTransform>();
    if (rt == nullptr) rt = copy->AddComponent<engine::RectTransform>();
    return rt;
}

// Keeps a group that a template brought along, but overwrites its two child control flags, so the
// group sets the size of its children on both axes.
template <typename T>
T* LayoutGroupOn(engine::GameObject* go) {
    auto* group = go->GetComponent<T>();
    if (group == nullptr) group = go->AddComponent<T>();
    group->childControlWidth = true;
    group->childControlHeight = true;
    return group;
}

}  // namespace

// --- lookups ---

engine::ScrollRect* ScrollLevelGrid::SR() {
    // An empty result is not remembered: the lookup is repeated on each call until the component
    // exists.
    if (!_sr) _sr = GetComponent<engine::ScrollRect>();
    return _sr.Get();
}

engine::RectTransform* ScrollLevelGrid::RT() {
    // The cast gives null when the element has a plain transform; PageSize then falls back to a
    // zero size.
    if (!_rt) _rt = dynamic_cast<engine::RectTransform*>(transform());
    return _rt.Get();
}

HorizontalScrollSnap* ScrollLevelGrid::HSRS() {
    if (!_hsrs) _hsrs = GetComponent<HorizontalScrollSnap>();
    return _hsrs.Get();
}

// Looks once and remembers a failure too. A listener component added to the same element later is
// not found until SetEventListener receives a different element.
IScrollLevelGrid* ScrollLevelGrid::Listener() {
    if (_listenerLookedUp) return _listenerComponent ? _listener : nullptr;
    _listenerLookedUp = true;
    engine::GameObject* go = _eventListener.Get();
    if (go == nullptr) return nullptr;
    for (int i = 0; i < go->componentCount(); ++i) {
        engine::Component* c = go->GetComponentAt(i);
        // The interface is unrelated to Component, hence the cast at run time. The first component
        // that implements it wins; the component itself goes into the Ref, which can tell when it
        // is gone.
        if (auto* listener = dynamic_cast<IScrollLevelGrid*>(c)) {
            _listener = listener;
            _listenerComponent = c;
            break;
        }
    }
    return _listenerComponent ? _listener : nullptr;
}

// The template's size wins, then the grid's own rectangle.
engine::Vector2 ScrollLevelGrid::PageSize() {
    if (engine::RectTransform* page = _pageTemplate.Get()) return page->rect().size();
    engine::RectTransform* own = RT();
    return own != nullptr ? own->rect().size() : engine::Vector2{};
}

std::vector<engine::RectTransform*> ScrollLevelGrid::pages() const {
    std::vector<engine::RectTransform*> out;
    // A page that no longer exists stays in the list as null, so positions still match page
    // indexes.
    for (const auto& page : _pages) out.push_back(page.Get());
    return out;
}

std::vector<engine::RectTransform*> ScrollLevelGrid::pagePool() const {
    std::vector<engine::RectTransform*> out;
    for (const auto& page : _pagePool) out.push_back(page.Get());
    return out;
}

// --- settings: a change rebuilds at once only while editing ---

void ScrollLevelGrid::SetEventListener(engine::GameObject* value) {
    // Setting the same element again neither rebuilds nor repeats the listener lookup.
    if (_eventListener.Get() == value) return;
    _eventListener = value;
    _listener = nullptr;
    _listenerComponent.Reset();
    _listenerLookedUp = false;
    if (!engine::Application::isPlaying()) Rebuild();
}

void ScrollLevelGrid::SetPageTemplate(engine::RectTransform* value) {
    if (_pageTemplate.Get() == value) return;
    _pageTemplate = value;
    if (!engine::Application::isPlaying()) Rebuild();
}

void ScrollLevelGrid::SetLevelTemplate(engine::RectTransform* value) {
    if (_levelTemplate.Get() == value) return;
    _levelTemplate = value;
    if (!engine::Application::isPlaying()) Rebuild();
}

void ScrollLevelGrid::SetPageCount(std::int32_t value) {
    // Clamped before the comparison, so passing -3 while 0 is stored counts as no change.
    value = std::max(value, 0);
    if (_pageCount == value) return;
    _pageCount = value;
    if (!engine::Application::isPlaying()) Rebuild();
}

void ScrollLevelGrid::SetWidth(std::int32_t value) {
    value = std::max(value, 0);
    if (_width == value) return;
    _width = value;
    if (!engine::Application::isPlaying()) Rebuild();
}

void ScrollLevelGrid::SetHeight(std::int32_t value) {
    value = std::max(value, 0);
    if (_height == value) return;
    _height = value;
    if (!engine::Application::isPlaying()) Rebuild();
}

// Writes the fields directly instead of using the setters, so loading several properties does not
// start a build for each. A missing number keeps its current value, and negative ones become 0.
void ScrollLevelGrid::ReadProperties(const engine::TemplateProperties& p) {
    if (p.Has("eventListener")) _eventListener = p.GetReference<engine::GameObject>("eventListener");
    if (p.Has("pageTemplate")) _pageTemplate = p.GetReference<engine::RectTransform>("pageTemplate");
    if (p.Has("levelTemplate")) _levelTemplate = p.GetReference<engine::RectTransform>("levelTemplate");
    _pageCount = std::max(p.Get<std::int32_t>("pageCount", _pageCount), 0);
    _width = std::max(p.Get<std::int32_t>("width", _width), 0);
    _height = std::max(p.Get<std::int32_t>("height", _height), 0);
}

// --- building ---

std::int32_t ScrollLevelGrid::Rebuild(std::int32_t pageCount, std::int32_t colCount, std::int32_t rowCount) {
    // Outside play each setter that sees a change rebuilds by itself, so three changed values give
    // four builds. During play only the final call builds, and it runs even when nothing changed.
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        SetPageCount(pageCount);
        SetWidth(colCount);
        SetHeight(rowCount);
        return Rebuild();
    };
}

std::int32_t ScrollLevelGrid::Rebuild() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Comes before the checks, so a missing level template or a zero width or height leaves an
        // empty grid and still returns Success.
        Invalidate();
        engine::ScrollRect* sr = SR();
        engine::RectTransform* content = sr != nullptr ? sr->content() : nullptr;
        if (!_levelTemplate || content == nullptr || _width == 0 || _height == 0)
            return TivraConstants::Success;
        // With five pooled pages and a count of 3, the first three are reused and the other two
        // stay hidden.
        for (std::int32_t i = 0; i < _pageCount; ++i) _pages.emplace_back(GetPage(_width, _height));
        // The order matters: the listener fills the cells first, then the pager collects its items
        // from pages that are already active.
        if (engine::Application::isPlaying()) {
            UpdateLevels();
            if (HorizontalScrollSnap* pager = HSRS()) pager->Refresh();
        }
        return TivraConstants::Success;
    };
}

void ScrollLevelGrid::Invalidate() {
    // During play pages are only hidden, and hidden is what GetPage takes as free. Outside play
    // they are destroyed, so the next build starts from the current templates.
    if (engine::Application::isPlaying()) {
        for (const auto& page : _pagePool)
            if (page) page->gameObject()->SetActive(false);
    } else {
        for (const auto& page : _pagePool)
            if (page) engine::DestroyImmediate(page->gameObject());
        _pagePool.clear();
    }
    _pages.clear();
}

engine::RectTransform* ScrollLevelGrid::GetPage(std::int32_t colCount, std::int32_t rowCount) {
    engine::RectTransform* page = nullptr;
    for (const auto& pooled : _pagePool) {
        if (pooled && !pooled->gameObject()->activeSelf()) {
            page = pooled.Get();
            break;
        }
    }
    if (page == nullptr) {
        engine::RectTransform* content = SR()->content();
        page = _pageTemplate ? CopyOf(_pageTemplate.Get(), content) : NewRect("Page", content);
        // Stacks the rows vertically; each row gets its own horizontal group in UpdateRow.
        LayoutGroupOn<engine::VerticalLayoutGroup>(page->gameObject());
        page->SetParent(content, false);
        page->SetLocalScale({1, 1, 1});
        // The size is read before the page is added, so the first page is "Page 0".
        page->gameObject()->SetName("Page " + std::to_string(_pagePool.size()));
        _pagePool.emplace_back(page);
    }
    page->SetSizeDelta(PageSize());
    // Has to happen before the next GetPage call, which would otherwise see this page as free and
    // hand it out twice.
    page->gameObject()->SetActive(true);
    UpdateRow(page, rowCount, colCount);
    return page;
}

void ScrollLevelGrid::UpdateRow(engine::RectTransform* page, std::int32_t rowCount, std::int32_t colCount) {
    // Covers both directions. With one row present and three wanted, index 0 is reused and 1 and 2
    // are created; with four present and two wanted, 2 and 3 are hidden.
    const int k = std::max(page->childCount(), rowCount);
    for (int index = 0; index < k; ++index) {
        auto* row = dynamic_cast<engine::RectTransform*>(page->GetChild(index));
        // Null can also mean an existing child without a rectangle; the index test makes sure a
        // row is created only past the last child.
        if (row == nullptr && index >= page->childCount()) {
            row = NewRect("Row", page);
            LayoutGroupOn<engine::HorizontalLayoutGroup>(row->gameObject());
        }
        if (row == nullptr) continue;  // a child without a rectangle is no row
        row->gameObject()->SetName("Row " + std::to_string(index));
        row->gameObject()->SetActive(index < rowCount);
        // Runs for hidden rows as well, so they already have their columns when a later build
        // shows them again.
        UpdateCol(row, colCount);
    }
}

void ScrollLevelGrid::UpdateCol(engine::RectTransform* row, std::int32_t colCount) {
    const int k = std::max(row->childCount(), colCount);
    for (int index = 0; index < k; ++index) {
        auto* col = dynamic_cast<engine::RectTransform*>(row->GetChild(index));
        if (col == nullptr && index >= row->childCount()) col = NewRect("Col", row);
        if (col == nullptr) continue;
        // A column keeps the first copy it received, so a level template changed during play
        // reaches new columns only. If copying fails the column stays empty and the next build
        // tries again.
        if (col->childCount() == 0 && _levelTemplate) {
            if (engine::RectTransform* level = CopyOf(_levelTemplate.Get(), col)) {
                level->SetParent(col, false);
                level->SetLocalScale({1, 1, 1});
                // Pivot and both anchors at the middle with no offset keep the cell centred
                // whatever size the row's group gives the column.
                level->SetPivot({0.5f, 0.5f});
                level->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
                level->SetAnchoredPosition({0, 0});
                level->gameObject()->SetName("Level");
                // The template is usually a hidden element of the screen; its copies show.
                level->gameObject()->SetActive(true);
            }
        }
        col->gameObject()->SetName("Col " + std::to_string(index));
        col->gameObject()->SetActive(index < colCount);
    }
}

// Can be called alone to refresh the cells without rebuilding. Having no listener, or not being in
// play, counts as success.
std::int32_t ScrollLevelGrid::UpdateLevels() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        IScrollLevelGrid* listener = Listener();
        if (listener == nullptr || !engine::Application::isPlaying()) return TivraConstants::Success;
        for (std::size_t p = 0; p < _pages.size(); ++p) {
            engine::RectTransform* page = _pages[p].Get();
            // Skipping without renumbering keeps later page indexes unchanged.
            if (page == nullptr) continue;
            const auto pageIndex = static_cast<std::int32_t>(p);
            listener->OnUpdatePage(pageIndex, page);
            for (int r = 0; r < page->childCount(); ++r) {
                engine::Transform* row = page->GetChild(r);
                for (int c = 0; c < row->childCount(); ++c) {
                    // Numbers run row by row and restart on each page: with _width 5, row 2 and
                    // column 3 give 13. Hidden surplus columns are numbered too and overlap the
                    // next row: with _width 3, column 4 of row 0 gives 4, as does column 1 of row
                    // 1. The 64-bit product cannot overflow here, so the limit test below is
                    // reliable.
                    const std::int64_t level = static_cast<std::int64_t>(r) * _width + c;
                    if (level > std::numeric_limits<std::int32_t>::max()) break;
                    engine::Transform* col = row->GetChild(c);
                    // The cast gives null when the first child has no rectangle, so listeners have
                    // to accept a null target.
                    auto* first = dynamic_cast<engine::RectTransform*>(col->GetChild(0));
                    listener->OnUpdateLevel(pageIndex, static_cast<std::int32_t>(level), first);
                }
            }
        }
        return TivraConstants::Success;
    };
}

// --- pager subscription ---

void ScrollLevelGrid::OnEnable() {
    if (HorizontalScrollSnap* pager = HSRS()) {
        // The callback captures a raw this, so it must be removed in OnDisable before the grid
        // goes away.
        _changeToken = pager->OnChangeItem().Add(
            [this](std::int32_t index, engine::RectTransform* item) { OnChangeItemHandler(index, item); });
        _subscribed = pager;
    }
}

void ScrollLevelGrid::OnDisable() {
    // Uses the pager remembered at subscription rather than a fresh lookup, because the token
    // belongs to that pager's event. If the pager is already gone there is nothing to remove.
    if (HorizontalScrollSnap* pager = _subscribed.Get()) pager->OnChangeItem().Remove(_changeToken);
    _subscribed.Reset();
    _changeToken = 0;
}

}  // namespace TivraModule
