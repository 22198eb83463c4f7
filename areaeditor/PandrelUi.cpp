/*
 * Loads the program's resource script, registers the factories that dialog templates need for
 * their tree, date and progress controls, and runs modal dialogs. LoadResources has to succeed
 * before a dialog is created from these templates. RunModal asks the hook first and calls DoModal
 * only when none is set.
 */
#include "PandrelUi.h"

#include "DateTimeCtrl.h"
#include "Dialog.h"
#include "Log.h"
#include "Paths.h"
#include "ProgressCtrl.h"
#include "ResourceData.h"
#include "TreeCtrl.h"

#include <memory>

namespace {

// A function-local static is constructed on first use, so a hook can be set even during static
// initialisation.
CPandrelUi::ModalHook& Hook() {
    static CPandrelUi::ModalHook hook;
    return hook;
}

template <class Control>
std::unique_ptr<CWnd> Make(const DialogItemTemplate& item, const RECT& rc, CWnd* parent) {
    // When Create fails, the half-made control is released here and the caller gets null.
    auto control = std::make_unique<Control>();
    if (!control->Create(item.dwStyle, rc, parent, item.nID)) return nullptr;
    return control;
}

}  // namespace

std::string CPandrelUi::DefaultResourceFolder() {
    return paths::Join(paths::Join(paths::ProgramFolder(), "resources"), "Pandrel");
}

BOOL CPandrelUi::LoadResources(const std::string& folder) {
    RegisterControls();
    // The shared scripts are read first, so that Pandrel's own replace what they hold.
    CResourceData::Get();
    if (!CResourceData::Get().LoadFile(paths::Join(folder, "Pandrel.rc"))) {
        CLog::LogFormat(0, "CPandrelUi::LoadResources cannot read Pandrel.rc in %s", folder.c_str());
        return FALSE;
    }
    return TRUE;
}

void CPandrelUi::RegisterControls() {
    AfxRegisterDialogControlClass("SysTreeView32", &Make<CTreeCtrl>);
    AfxRegisterDialogControlClass("SysDateTimePick32", &Make<CDateTimeCtrl>);
    AfxRegisterDialogControlClass("msctls_progress32", &Make<CProgressCtrl>);
}

INT_PTR CPandrelUi::RunModal(CDialog& dialog, UINT templateId) {
    if (Hook()) return Hook()(dialog, templateId);
    return dialog.DoModal();
}

// An empty function removes the hook and brings DoModal back.
void CPandrelUi::SetModalHook(ModalHook hook) { Hook() = std::move(hook); }
