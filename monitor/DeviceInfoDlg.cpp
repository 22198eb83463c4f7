/*
 * Shows a device text in the dialog and, separately, cuts secret values out of such a text.
 * RedactPhoneInfo takes the text line by line, and RedactLine keeps each secret label but drops
 * the value after it. SetInfoText shows its text as given, so redacting is a separate step before
 * it.
 */
#include "DeviceInfoDlg.h"

#include "GbkText.h"

#include <array>

void CDeviceInfoDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1267, m_strText);
}

void CDeviceInfoDlg::SetInfoText(const std::string& text) {
    m_strText = text;
    // Before the window exists the text is only stored; the dialog's first data exchange then
    // shows it.
    if (GetSafeHwnd()) UpdateData(FALSE);
}

namespace {

// The labels whose values are secret, and every label that may follow a value on
// the same line.
constexpr std::array<const char*, 4> kSecret {"车主电话", "设备手机", "手机密码", "设备编号"};
// A label missing here would be cut away together with the secret value before it.
constexpr std::array<const char*, 7> kLabels {"车主电话", "车主地址", "设备手机", "手机密码",
                                              "车辆类型", "设备编号", "设备类型"};

std::string RedactLine(const std::string& line) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        // The first secret label from here on.
        std::size_t found = std::string::npos, labelEnd = 0;
        for (const char* label : kSecret) {
            const std::size_t p = gbk::Find(line, label, at);
            if (p != std::string::npos && p < found) {
                found = p;
                labelEnd = p + std::string(label).size();
            }
        }
        if (found == std::string::npos) {
            out.append(line, at, std::string::npos);
            return out;
        }
        // The label keeps its colon; the value runs to the next label or the line's end.
        if (line.compare(labelEnd, 2, "：") == 0) labelEnd += 2;
        else if (line.compare(labelEnd, 1, ":") == 0) labelEnd += 1;
        out.append(line, at, labelEnd - at);
        std::size_t next = line.size();
        for (const char* label : kLabels) {
            const std::size_t p = gbk::Find(line, label, labelEnd);
            if (p != std::string::npos && p < next) next = p;
        }
        // The cut took the gap as well: "设备手机:123 车辆类型:A" becomes "设备手机: 车辆类型:A".
        if (next < line.size()) out += ' ';
        at = next;
    }
}

}  // namespace

std::string CDeviceInfoDlg::RedactPhoneInfo(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Set aside first, or a secret value running to the line's end would take it along.
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        out += RedactLine(line);
        if (end == std::string::npos) break;
        out += cr ? "\r\n" : "\n";
        start = end + 1;
    }
    return out;
}
