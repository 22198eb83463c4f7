#pragma once
// The vehicle photo window (dialog 288): a half see-through picture of a
// vehicle's photo with its plate and time under it, moved by dragging anywhere,
// hidden (not destroyed) by its close button. The frame keeps one.
#include "Dialog.h"

#include <memory>
#include <string>

class CJpgShowCtl;

class CVehiclePhotoDlg : public CDialog {
public:
    explicit CVehiclePhotoDlg(CWnd* pParent = nullptr);
    ~CVehiclePhotoDlg() override;

    BOOL OnInitDialog() override;
    void ShowPhoto(const std::string& url, const std::string& plate, const std::string& time);
    void ClearPhoto();
    // Captures the window into "<plate> <time without colons>.bmp" in the folder of
    // drive D (a setting); FALSE when nothing could be written.
    BOOL OnSave();

    // "车牌:<plate> 时间:<time>".
    static std::string CaptionText(const std::string& plate, const std::string& time);
    // The file name: the plate made safe as a file name part, a blank, the time
    // without its colons, ".bmp".
    static std::string PhotoFileName(const std::string& plate, const std::string& time);
    const std::string& GetFileName() const { return m_strFileName; }
    std::string GetCaption() const;

protected:
    void OnCancel() override;
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSaveClicked() { OnSave(); }
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CJpgShowCtl> m_pPicture;
    std::string m_strFileName;
};
