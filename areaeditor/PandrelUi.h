#pragma once
// What every window of Pandrel shares: its own resource script, the controls its
// dialog templates name (trees, date pickers, progress bars), and the one place where
// modal dialogs run, which programs without a user (tests, pictures) answer instead.
#include "CtrlStyles.h"
#include "WinTypes.h"

#include <functional>
#include <string>

class CDialog;

class CPandrelUi {
public:
    // <program folder>/resources/Pandrel
    static std::string DefaultResourceFolder();
    // Reads Pandrel.rc of the folder after the shared scripts; registers the controls.
    static BOOL LoadResources(const std::string& folder);
    static void RegisterControls();

    using ModalHook = std::function<INT_PTR(CDialog& dialog, UINT templateId)>;
    // Runs the dialog modally, or hands it to the hook when one is set.
    static INT_PTR RunModal(CDialog& dialog, UINT templateId);
    static void SetModalHook(ModalHook hook);
};
