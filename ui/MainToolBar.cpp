/*
 * Builds a toolbar from a list of button names. CreateButtons turns each name into a command id
 * and three picture paths, loads what exists, fills the three image lists in button order and
 * hands ids, lists and sizes to the base toolbar. A name without a command becomes id 0, a
 * separator, and that same 0 keeps its pictures out of the lists and makes GetButtonImage answer
 * -1.
 */
#include "MainToolBar.h"

#include "Log.h"
#include "Paths.h"

IMPLEMENT_DYNAMIC(CMainToolBar, CToolBar)

namespace {
struct NameId {
    const char* name;
    UINT id;
};
// Names as the interface file writes them, and the frame's commands.
const NameId kButtonTable[] = {
    {"切换用户", 33008}, {"配服务器", 32988}, {"连接", 32997},       {"断开", 32989},
    {"多车监控", 33005}, {"在线地图", 1813},  {"放大", 33000},       {"缩小", 32992},
    {"移动地图", 32983}, {"显示标志", 32984}, {"我的标志", 33016},   {"速度图例", 33014},
    {"运营状况", 33023}, {"监控状态", 33082}, {"位置列表", 33015},   {"超速监控", 33053},
    {"偏离监控", 33054}, {"未授权车辆", 33084}, {"查询车辆", 33006}, {"发送信息", 32995},
    {"服务中心", 33028}, {"事务管理", 32998}, {"Velnor平台", 33071}, {"区域规划", 33041},
    {"轨迹报表", 33047}, {"本地录像库", 33075}, {"启动外部程序1", 59151}, {"启动外部程序2", 59152},
    {"启动外部程序3", 59153},
};
}  // namespace

CMainToolBar::CMainToolBar() = default;
CMainToolBar::~CMainToolBar() = default;

// The comparison is exact, so a name differing by a single space already counts as unknown and
// yields a separator.
UINT CMainToolBar::CommandIdForName(const std::string& name) {
    for (const NameId& e : kButtonTable) {
        if (name == e.name) return e.id;
    }
    return 0;
}

BOOL CMainToolBar::CreateButtons(const std::vector<std::string>& names) {
    // A folder set beforehand is kept. It must end in a slash, since the paths below are formed by
    // plain joining.
    if (m_folder.empty()) m_folder = paths::Join(paths::ProgramFolder(), "toolbar") + "/";
    m_buttons.clear();
    m_buttonIds.clear();
    for (const std::string& name : names) {
        ToolButton b;
        b.commandId = CommandIdForName(name);
        b.normalPath = m_folder + "normal/" + name + ".bmp";
        b.hotPath = m_folder + "hot/" + name + ".bmp";
        b.disabledPath = m_folder + "disable/" + name + ".bmp";
        auto load = [](const std::string& path) {
            auto bmp = std::make_unique<CBitmap>();
            // A missing or unreadable file leaves a null pointer, which the filling loop below
            // skips.
            if (!paths::FileExists(path) || !bmp->LoadFromFile(path.c_str())) bmp.reset();
            return bmp;
        };
        b.normalBitmap = load(b.normalPath);
        b.hotBitmap = load(b.hotPath);
        b.disabledBitmap = load(b.disabledPath);
        m_buttonIds.push_back(b.commandId);
        // Moved, because the unique_ptr members make a ToolButton impossible to copy.
        m_buttons.push_back(std::move(b));
    }
    for (CImageList* list : {&m_normalImages, &m_hotImages, &m_disabledImages}) {
        // Emptied and created anew, so that a second call numbers its images from 0 again.
        list->DeleteImageList();
        list->Create(kImageSize, kImageSize, ILC_COLOR24 | ILC_MASK, 1, 1);
    }
    // Pictures go in only for buttons, never for separators: the files of a name
    // missing from the table would otherwise shift every later button's images,
    // since each button takes the next image.
    for (ToolButton& b : m_buttons) {
        // With their pictures present, {"连接", unknown name, "断开"} gives the ids 32997, 0, 32989
        // and the images 0 and 1, the latter for the third entry.
        if (b.commandId == 0) continue;
        if (b.normalBitmap) m_normalImages.Add(b.normalBitmap.get(), kTransparent);
        if (b.hotBitmap) m_hotImages.Add(b.hotBitmap.get(), kTransparent);
        if (b.disabledBitmap) m_disabledImages.Add(b.disabledBitmap.get(), kTransparent);
    }
    // The base is given pointers to members, so the lists last as long as the toolbar object.
    SetImageList(&m_normalImages);
    SetHotImageList(&m_hotImages);
    SetDisabledImageList(&m_disabledImages);
    SetButtons(m_buttonIds.empty() ? nullptr : m_buttonIds.data(), static_cast<int>(m_buttonIds.size()));
    SetSizes(CSize(kButtonWidth, kButtonHeight), CSize(kImageSize, kImageSize));
    return TRUE;
}

int CMainToolBar::GetButtonImage(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return -1;
    UINT id = 0, style = 0;
    int image = -1;
    GetButtonInfo(nIndex, id, style, image);
    // For a separator the image field carries its width and not an image index, so it is not
    // passed on.
    return id == 0 ? -1 : image;
}
