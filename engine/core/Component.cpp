/*
 * Gives a component its identity through the GameObject that owns it, and falls back to neutral
 * answers while there is none. Named handlers are kept per component, and timed calls go to
 * InvokeScheduler under such a name. Cloning takes two passes: CloneInto creates the bare
 * component, then CopyReferences fills it once the copies it may refer to exist. Changes to a
 * behaviour's enabled flag are passed on to ObjectSystem.
 */
#include "engine/core/Component.h"

#include <fmt/format.h>

#include <mutex>
#include <unordered_map>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/InvokeScheduler.h"
#include "engine/core/ObjectSystem.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeName.h"

namespace engine {

namespace {
// tag() returns a reference, so the answer for a component without an object needs a string that
// outlives the call.
const std::string kNoTag;
}

std::uint32_t detail::ComponentTypeSlot(const std::type_info& type) {
    static std::mutex mutex;
    static auto* slots = new std::unordered_map<const std::type_info*, std::uint32_t>();  // outlives exit
    std::lock_guard<std::mutex> lock(mutex);
    // The size is read before the insertion, so the first class gets 1, the second 2, and 0 stays
    // free to mean "not joined yet". A class already in the map keeps its number.
    auto [it, added] = slots->try_emplace(&type, static_cast<std::uint32_t>(slots->size() + 1));
    return it->second;
}

Component::Component() = default;
Component::~Component() {
    // hookClass_ is set only when the component joins an object, so one that never joined is not
    // reported.
    if (hookClass_ != nullptr) ObjectSystem::OnComponentGone(this);
}

Transform* Component::transform() const {
    return gameObject_ != nullptr ? gameObject_->transform() : nullptr;
}

std::string Component::GetName() const {
    // name_ counts only while there is no owner; after that the object's name is read and written
    // instead.
    return gameObject_ != nullptr ? gameObject_->GetName() : name_;
}

void Component::SetName(std::string name) {
    if (gameObject_ != nullptr)
        gameObject_->SetName(std::move(name));
    else
        name_ = std::move(name);
}

const std::string& Component::tag() const {
    return gameObject_ != nullptr ? gameObject_->tag() : kNoTag;
}

bool Component::CompareTag(std::string_view tag) const {
    return gameObject_ != nullptr && gameObject_->CompareTag(tag);
}

bool Component::IsBeingDestroyed() const {
    // The owner's destruction counts too, even before this component's own flag is set.
    return destroying_ || (gameObject_ != nullptr && gameObject_->IsBeingDestroyed());
}

bool Component::IsRoutineHostActive() const {
    return gameObject_ != nullptr && !destroying_ && gameObject_->activeInHierarchy();
}

void Component::RegisterMessage(std::string name, MessageHandler handler) {
    // Registering a name again replaces its handler in place, so a name has at most one entry.
    for (auto& m : messages_) {
        if (m.first == name) {
            m.second = std::move(handler);
            return;
        }
    }
    messages_.emplace_back(std::move(name), std::move(handler));
}

void Component::UnregisterMessage(std::string_view name) {
    std::erase_if(messages_, [&](const auto& m) { return m.first == name; });
}

bool Component::HasMessage(std::string_view name) const {
    for (auto& m : messages_) {
        // An empty handler counts as none, which matches what ReceiveMessage will call.
        if (m.first == name && m.second) return true;
    }
    return false;
}

bool Component::ReceiveMessage(std::string_view name, const std::any& argument) {
    for (auto& m : messages_) {
        if (m.first != name || !m.second) continue;
        MessageHandler handler = m.second;  // the handler may unregister itself
        ObjectSystem::Guard(this, "message", [&] { handler(argument); });
        return true;
    }
    return false;
}

int Component::SendMessage(std::string_view name, const std::any& argument) const {
    return gameObject_ != nullptr ? gameObject_->SendMessage(name, argument) : 0;
}

int Component::BroadcastMessage(std::string_view name, const std::any& argument) const {
    return gameObject_ != nullptr ? gameObject_->BroadcastMessage(name, argument) : 0;
}

void Component::Invoke(std::string name, double seconds) {
    // A repeat rate of 0 marks a call that runs once, which is why InvokeRepeating refuses that
    // value.
    InvokeScheduler::Schedule(this, std::move(name), seconds, 0);
}

void Component::InvokeRepeating(std::string name, double seconds, double repeatRate) {
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (!(repeatRate > 0)) {
        Console::LogError(fmt::format("InvokeRepeating: '{}' on '{}' needs a rate above 0", name, GetName()));
        return;
    }
    InvokeScheduler::Schedule(this, std::move(name), seconds, repeatRate);
}

void Component::CancelInvoke() {
    InvokeScheduler::Cancel(this, {});
}
void Component::CancelInvoke(std::string_view name) {
    // An empty name is what the overload above passes to cancel without naming a call, so it is
    // stopped here: CancelInvoke("") does nothing.
    if (!name.empty()) InvokeScheduler::Cancel(this, name);
}
bool Component::IsInvoking() const {
    // A count of zero answers without asking the scheduler.
    return invokeCount_ > 0 && InvokeScheduler::IsScheduled(this, {});
}
bool Component::IsInvoking(std::string_view name) const {
    return invokeCount_ > 0 && !name.empty() && InvokeScheduler::IsScheduled(this, name);
}

void Component::ReadProperties(const TemplateProperties&) {}

void Component::OnTransformParentChanged() {}
void Component::OnTransformChildrenChanged() {}

Component* Component::CloneInto(GameObject& target) const {
    // Only the type is used at this point; the properties wait for CopyReferences, since they may
    // point at objects not yet copied.
    if (!origin_) return nullptr;
    return TemplateRegistry::CreateComponent(origin_->typeName, target);
}

void Component::CopyReferences(const Component& source, const CloneContext& context) {
    const TemplateOrigin* origin = source.templateOrigin();
    if (origin == nullptr) return;
    GameObject* sourceBase = origin->base.Get();
    // Paths resolve in the source tree; what they reach inside the clone maps to the copy.
    TemplateProperties properties(origin->properties, origin->templateName, origin->typeName,
                                  [sourceBase, &context](std::string_view path) -> GameObject* {
                                      GameObject* found = ResolveTemplatePath(sourceBase, path);
                                      return found != nullptr ? context.Map(found) : nullptr;
                                  });
    TemplateRegistry::ReadComponent(origin->typeName, *this, properties);
    // The source's origin is shared and const, so the clone gets its own with the base moved to
    // the copied root. Cloning the clone then resolves paths in its own tree, not in the first
    // source's.
    auto copy = std::make_shared<TemplateOrigin>(*origin);
    copy->base = Ref<GameObject>(sourceBase != nullptr ? context.Map(sourceBase) : nullptr);
    origin_ = std::move(copy);
}

void Component::SetTemplateOrigin(std::shared_ptr<const TemplateOrigin> origin) {
    origin_ = std::move(origin);
}

Behaviour::Behaviour() {
    isBehaviour_ = true;
}

Behaviour::~Behaviour() {
    // Runs before ~Component, so the base part's fields are still intact during this call.
    ObjectSystem::OnBehaviourDestroyed(this);
}

void Behaviour::FixedUpdate() {}
void Behaviour::Update() {}
void Behaviour::LateUpdate() {}
void Behaviour::OnGUI() {}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the sync so that ObjectSystem sees the new value; setting the same value again
    // returns above and causes no sync.
    enabled_ = enabled;
    ObjectSystem::SyncComponent(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() != nullptr && gameObject()->activeInHierarchy() && !IsBeingDestroyed();
}

}  // namespace engine
