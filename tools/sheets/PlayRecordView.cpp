/*
 * Links a text field and two buttons to the shared PlayRecordManager. Awake fills in the default
 * name and binds the clicks; a click calls the manager and then UpdateUI, which asks it again
 * whether a record runs. The view keeps no running flag of its own.
 */
#include "tools/sheets/PlayRecordView.h"

#include <algorithm>
#include <exception>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/InputField.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "tools/sheets/SheetLoggers.h"

namespace TivraModule::GoogleSpreadSheet {

void PlayRecordView::RegisterTemplateType() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::TemplateRegistry::RegisterComponent<PlayRecordView>("PlayRecordView");
}

std::string PlayRecordView::DefaultSheetName() {
    std::string product = engine::ApplicationInfo::productName();
    // Removes plain spaces only; other blanks stay.
    product.erase(std::remove(product.begin(), product.end(), ' '), product.end());
    return product + ":" + DateTime::Now().ToString("yyyy-MM-dd");
}

void PlayRecordView::ReadProperties(const engine::TemplateProperties& properties) {
    sheetName = properties.GetReference<engine::InputField>("sheetName");
}

void PlayRecordView::Awake() {
    // Set without notifying, so filling in the default doesn't count as an edit.
    if (sheetName) sheetName->SetTextWithoutNotify(DefaultSheetName());
    engine::Ref<PlayRecordView> self(this);
    auto bind = [&](const char* path, void (PlayRecordView::*handler)()) {
        engine::Transform* node = transform()->Find(path);
        auto* button = node != nullptr ? node->gameObject()->GetComponent<engine::Button>() : nullptr;
        if (button == nullptr) {
            // Only this binding is given up; the other button is still tried.
            TivraLogger::LogError(std::string("PlayRecordView: no button ") + path);
            return;
        }
        button->onClick.Add([self, handler] {
            // Tested at each click, so an empty reference makes the click do nothing.
            if (self) (self.Get()->*handler)();
        });
    };
    bind(StartPath, &PlayRecordView::OnClickStartRecord);
    bind(StopPath, &PlayRecordView::OnClickStopRecord);
}

void PlayRecordView::OnEnable() {
    // The record may have started or stopped while the view was disabled.
    UpdateUI();
}

void PlayRecordView::OnClickStartRecord() {
    // Without a field the manager gets an empty name.
    PlayRecordManager::Instance().StartRecord(sheetName ? sheetName->text() : std::string());
    UpdateUI();
}

void PlayRecordView::OnClickStopRecord() {
    PlayRecordManager::Instance().StopRecord();
    UpdateUI();
}

void PlayRecordView::UpdateUI() {
    if (sheetName) sheetName->SetInteractable(!PlayRecordManager::Instance().IsActive());
}

}  // namespace TivraModule::GoogleSpreadSheet
