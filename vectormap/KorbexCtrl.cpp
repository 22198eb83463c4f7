// The control module: factory, dispatch table, persistent properties, the window's
// messages and the hooks through which the data core reaches the window.
#include "KorbexCtrl.h"

#include <filesystem>

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"
#include "WinApp.h"

int g_nKorbexLanguage = 0;
std::string g_strServicePointLabel;

// The three WM_MAP messages bring engine work to this window's procedure. Two of them carry a
// pointer in wParam, so the sender must keep its object alive until the handler returns.
BEGIN_MESSAGE_MAP(CKorbexCtrl, COleControl)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_MAP_REDRAW, OnMapRedraw)
    ON_MESSAGE(WM_MAP_LOAD_REGION, OnMapLoadRegion)
    ON_MESSAGE(WM_MAP_SHOW_SIGN, OnMapShowSign)
END_MESSAGE_MAP()

CKorbexCtrl::CKorbexCtrl()
    : m_rgbBackground(RGB(212, 247, 227)),
      m_rgbRoad{RGB(255, 255, 255), RGB(255, 0, 0),   RGB(0, 146, 64),    RGB(212, 212, 0), RGB(148, 141, 87),
                RGB(161, 73, 140),  RGB(212, 212, 0), RGB(212, 212, 0), RGB(212, 212, 0)},
      m_rgbArea{RGB(212, 247, 227), RGB(225, 225, 225), RGB(212, 247, 227), RGB(236, 233, 216), RGB(119, 167, 21),
                RGB(247, 202, 219), RGB(219, 206, 235), RGB(255, 220, 156), RGB(107, 167, 229), RGB(25, 189, 236),
                RGB(215, 226, 242), RGB(205, 245, 177), RGB(255, 182, 33),  RGB(255, 182, 33)},
      m_rgbVeil(RGB(255, 255, 255)),
      m_pDialogs(std::make_unique<CKorbexDialogs>()) {
    // OnMapShowSign restores this same 40 after it overwrites the whole record, so the two places
    // have to agree.
    m_markedSign.nameLength = 40;
    m_nSignLabelMode = 10;
    RegisterMembers();
    // Counting comes last: if a step above throws, the destructor does not run, and an earlier
    // increment would never be taken back.
    ++s_nLive;
}

std::atomic<int> CKorbexCtrl::s_nLive {0};

CKorbexCtrl::~CKorbexCtrl() {
    // The control owns the dialogs' icon and releases it here. It stays null when no dialog needed
    // one.
    if (m_hDialogIcon) DestroyIcon(m_hDialogIcon);
    // The modeless dialogs were built with a reference to this control. Their windows must go
    // while the members still exist; m_pDialogs is declared ahead of the images and icon maps and
    // would otherwise outlive them.
    if (m_pDialogs) m_pDialogs->CloseModeless();
    --s_nLive;
}

std::vector<std::string> CKorbexCtrl::GetPropPageIDs() const { return {kPropPageClassId}; }

// Null leaves the current dialogs in place, so the object made by the constructor is replaced but
// never removed. ShowMessage, AskYesNo and the Run hooks rely on that and use m_pDialogs without a
// test.
void CKorbexCtrl::SetDialogs(std::unique_ptr<CKorbexDialogs> dialogs) {
    if (dialogs) m_pDialogs = std::move(dialogs);
}

// The dispatch table by position: ids 82 and 83 stay free, so 84 to 87 keep their
// numbers.
void CKorbexCtrl::RegisterMembers() {
    // Properties take a getter and setter pair under one id, and functions take a single member
    // pointer. The numbers are what a caller binds to, so a new entry needs a new number and must
    // not shift the others.
    DispProperty(1, &CKorbexCtrl::GetHostName, &CKorbexCtrl::SetHostName);
    DispProperty(2, &CKorbexCtrl::GetPort, &CKorbexCtrl::SetPort);
    DispProperty(3, &CKorbexCtrl::GetURL, &CKorbexCtrl::SetURL);
    DispProperty(4, &CKorbexCtrl::GetMapFile, &CKorbexCtrl::SetMapFile);
    // Names are registered for the four properties alone; the functions below are entered by
    // number without one.
    DispName(1, "HostName");
    DispName(2, "Port");
    DispName(3, "URL");
    DispName(4, "MapFile");
    DispFunction(5, &CKorbexCtrl::IMapDrawMove);
    DispFunction(6, &CKorbexCtrl::IMapDraw);
    DispFunction(7, &CKorbexCtrl::IMapFixMove);
    DispFunction(8, &CKorbexCtrl::IMapWinResize);
    DispFunction(9, &CKorbexCtrl::IMapZoomUp);
    DispFunction(10, &CKorbexCtrl::IMapZoomDown);
    DispFunction(11, &CKorbexCtrl::ISearchGpsSign);
    DispFunction(12, &CKorbexCtrl::ISaveSign2File);
    DispFunction(13, &CKorbexCtrl::ICalcXYToNE);
    DispFunction(14, &CKorbexCtrl::ICalcNEToXY);
    DispFunction(15, &CKorbexCtrl::ICalcXY2NE);
    DispFunction(16, &CKorbexCtrl::IRemoveCar);
    DispFunction(17, &CKorbexCtrl::IMapDrawLine);
    DispFunction(18, &CKorbexCtrl::IRemoveLine);
    // Declared void; its dispatch entry answers TRUE.
    DispRaw(19, DISPATCH_METHOD, [this](CVariant* args, int nArgs, CVariant* pResult) -> HRESULT {
        // The count is checked before the arguments are unpacked, because the call below takes
        // exactly four from the array.
        if (nArgs != 4) return DISP_E_BADPARAMCOUNT;
        // The type list must match the lambda's parameters in number and order. The index sequence
        // made from it is 0, 1, 2, 3, one position for each argument.
        return dispatch::CallWith<double, double, short, LONG>(
            args,
            [&](double lng, double lat, short width, LONG colour) -> HRESULT {
                IMapDrawPoint(lng, lat, width, colour);
                // A caller that does not want the result may pass a null pResult, so it is tested
                // before the write.
                if (pResult) *pResult = CVariant(static_cast<int>(TRUE));
                return S_OK;
            },
            std::index_sequence_for<double, double, short, LONG>{});
    });
    DispFunction(20, &CKorbexCtrl::ICalcNE2XY);
    DispFunction(21, &CKorbexCtrl::ICalcTwoPtDist);
    DispFunction(22, &CKorbexCtrl::IMapFindSign);
    DispFunction(23, &CKorbexCtrl::IMapFindPlace);
    DispFunction(24, &CKorbexCtrl::IDrawSignPoint);
    DispFunction(25, &CKorbexCtrl::ICancelDrawSign);
    DispFunction(26, &CKorbexCtrl::InitKorbex);
    DispFunction(27, &CKorbexCtrl::IChangeMap);
    DispFunction(28, &CKorbexCtrl::IGetCurrRegion);
    DispFunction(29, &CKorbexCtrl::IMapFindRoad);
    DispFunction(30, &CKorbexCtrl::IGetRegionByNE);
    DispFunction(31, &CKorbexCtrl::IMapCalcRoute);
    DispFunction(32, &CKorbexCtrl::ICancelDrawRoute);
    DispFunction(33, &CKorbexCtrl::IDrawBusCar);
    DispFunction(34, &CKorbexCtrl::IGetVersion);
    DispFunction(35, &CKorbexCtrl::IGetAllBusLine);
    DispFunction(36, &CKorbexCtrl::IShowBusLine);
    DispFunction(37, &CKorbexCtrl::IGetBusStaion);
    DispFunction(38, &CKorbexCtrl::SignIconSize);
    DispFunction(39, &CKorbexCtrl::GetAdmonishCountMember);
    DispFunction(40, &CKorbexCtrl::GetAdmonishNCMember);
    DispFunction(41, &CKorbexCtrl::IsAdmonishInterMember);
    DispFunction(42, &CKorbexCtrl::CreateSignOnlyPointMember);
    DispFunction(43, &CKorbexCtrl::ChangeSignOnlyPointMember);
    DispFunction(44, &CKorbexCtrl::DelSignOnlyPointMember);
    DispFunction(45, &CKorbexCtrl::ReleaseSysRm);
    DispFunction(46, &CKorbexCtrl::DelOnlyRoadMember);
    DispFunction(47, &CKorbexCtrl::DispRoadPoint);
    DispFunction(48, &CKorbexCtrl::CreateOnlyRoadMember);
    DispFunction(49, &CKorbexCtrl::MoveSignOnlyPointMember);
    DispFunction(50, &CKorbexCtrl::NewAddAdmonishOneMember);
    DispFunction(51, &CKorbexCtrl::IMapScaling);
    DispFunction(52, &CKorbexCtrl::IGetSelectSign);
    DispFunction(53, &CKorbexCtrl::DispAdmonishNet);
    DispFunction(54, &CKorbexCtrl::IMapDrawCar);
    DispFunction(55, &CKorbexCtrl::GetLinkFile);
    DispFunction(56, &CKorbexCtrl::IMapGetPcb);
    DispFunction(57, &CKorbexCtrl::IMapNoDispRoad);
    DispFunction(58, &CKorbexCtrl::SetLG);
    DispFunction(59, &CKorbexCtrl::GetLG);
    DispFunction(60, &CKorbexCtrl::SetServer);
    DispFunction(61, &CKorbexCtrl::IMapFindNearSignZY);
    DispFunction(62, &CKorbexCtrl::DispSignPoint);
    DispFunction(63, &CKorbexCtrl::GetLinkFileSup);
    DispFunction(64, &CKorbexCtrl::ChangeMapLinkName);
    DispFunction(65, &CKorbexCtrl::SetMapLevel);
    DispFunction(66, &CKorbexCtrl::GetMapLevel);
    DispFunction(67, &CKorbexCtrl::SetMapFont);
    DispFunction(68, &CKorbexCtrl::SetMapIcon);
    DispFunction(69, &CKorbexCtrl::ICalcXYToNEZY);
    DispFunction(70, &CKorbexCtrl::IGetRectSign);
    DispFunction(71, &CKorbexCtrl::IMapDrawPointZY);
    DispFunction(72, &CKorbexCtrl::CalcRouteNavF);
    DispFunction(73, &CKorbexCtrl::CalcRouteNavS);
    DispFunction(74, &CKorbexCtrl::CalcRouteNavT);
    DispFunction(75, &CKorbexCtrl::CalcRouteNavO);
    DispFunction(76, &CKorbexCtrl::MapNavi);
    DispFunction(77, &CKorbexCtrl::IGetRoadNameCross);
    DispFunction(78, &CKorbexCtrl::NaviCar);
    DispFunction(79, &CKorbexCtrl::SetRway);
    DispFunction(80, &CKorbexCtrl::GetRailwayRPHMember);
    DispFunction(81, &CKorbexCtrl::SetContantaPHA);
    DispFunction(84, &CKorbexCtrl::SetRoadColor);
    DispFunction(85, &CKorbexCtrl::SetbgColor);
    DispFunction(86, &CKorbexCtrl::SetOrigin);
    DispFunction(87, &CKorbexCtrl::CateDistAngle);
    // The about box uses the standard dispatch id instead of a number from the control's own run.
    DispFunction(DISPID_ABOUTBOX, &CKorbexCtrl::AboutBox);
}

void CKorbexCtrl::DoPropExchange(CPropExchange* pPX) {
    DWORD version = 0x10000;
    // The version goes first, ahead of the values it describes. 0x10000 has 1 in its high word and
    // 0 in its low word, which is version 1.0.
    pPX->ExchangeVersion(version, 0x10000);
    // The same calls serve loading and saving. The last argument is the default for a property
    // that the stored state does not hold; the host name, port and URL defaults repeat the member
    // initialisers in the header.
    PX_String(pPX, "HostName", m_strHostName, "map.example.com");
    PX_Short(pPX, "Port", m_nPort, 8089);
    PX_String(pPX, "URL", m_strURL, "/down.jsp");
    PX_String(pPX, "MapFile", m_strMapFile, "Map.bin");
}

// Properties -------------------------------------------------------------------------
std::string CKorbexCtrl::GetHostName() { return m_strHostName; }
void CKorbexCtrl::SetHostName(LPCTSTR value) {
    // A std::string must not be built from a null pointer, so null is stored as empty text. The
    // URL and map file setters do the same.
    m_strHostName = value ? value : "";
    if (std::count(m_strHostName.begin(), m_strHostName.end(), '.') != 2) {
        ShowMessage("您输入的主机名称不合法，请输入正确的名称!");
        return;
    }
    SetModifiedFlag();
}
short CKorbexCtrl::GetPort() { return m_nPort; }
void CKorbexCtrl::SetPort(short value) {
    m_nPort = value;
    // Marks the stored state as changed, so that the container knows there is something to save
    // through DoPropExchange.
    SetModifiedFlag();
}
std::string CKorbexCtrl::GetURL() { return m_strURL; }
void CKorbexCtrl::SetURL(LPCTSTR value) {
    m_strURL = value ? value : "";
    SetModifiedFlag();
}
std::string CKorbexCtrl::GetMapFile() { return m_strMapFile; }
void CKorbexCtrl::SetMapFile(LPCTSTR value) {
    m_strMapFile = value ? value : "";
    SetModifiedFlag();
}

// Hooks ---------------------------------------------------------------------------------
void CKorbexCtrl::SendRedraw() {
    // SendMessage waits for the handler: when this returns, RebuildMap has already run. Without a
    // window the call does nothing.
    if (GetSafeHwnd()) SendMessage(WM_MAP_REDRAW);
}

void CKorbexCtrl::ShowMessage(const std::string& text) {
    // The log line is written first, so it is there while the box still waits for an answer. A
    // control without a window shows the box with no owner.
    CLog::LogString(1, "Korbex: " + text);
    m_pDialogs->MessageBox(GetSafeHwnd() ? this : nullptr, text, MB_OK);
}

bool CKorbexCtrl::AskYesNo(const std::string& question) {
    // Only IDYES counts as consent. No, or a box that could not be shown, gives false.
    return m_pDialogs->MessageBox(GetSafeHwnd() ? this : nullptr, question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CKorbexCtrl::RunZoneDialog(CAlertZoneInput& input) { return m_pDialogs->Zone(this, input); }
bool CKorbexCtrl::RunSignNameDialog(CSignNameInput& input) { return m_pDialogs->SignName(this, input); }
bool CKorbexCtrl::RunRoadDialog(CRoadInput& input) { return m_pDialogs->Road(this, input); }

void CKorbexCtrl::LogOnce(int cause, const std::string& text) {
    // Valid causes are 0 to 7, the size of m_bLogged; others are dropped. Once a cause has been
    // logged, later texts under it are dropped too, even when they differ.
    if (cause < 0 || cause >= static_cast<int>(m_bLogged.size()) || m_bLogged[cause]) return;
    m_bLogged[cause] = true;
    CLog::LogString(0, "Korbex: " + text);
}

// Window --------------------------------------------------------------------------------
int CKorbexCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // Returning -1 makes the window creation fail, so the map folder is not set for a window that
    // will not exist.
    if (COleControl::OnCreate(lpCreateStruct) == -1) return -1;
    // The error_code overload reports failure without throwing. The path is then empty, and so is
    // the folder handed on.
    std::error_code ec;
    std::string folder = paths::FromFsPath(std::filesystem::current_path(ec));
    // Caps the folder at 499 bytes: a path of 520 bytes loses its last 21.
    if (folder.size() > 499) folder.resize(499);
    SetMapFolder(folder);
    return 0;
}

void CKorbexCtrl::OnSize(UINT nType, int cx, int cy) {
    COleControl::OnSize(nType, cx, cy);
    // With a host in design mode a resize does not rebuild the map.
    if (AmbientUserMode()) {
        // The flag is set before the message goes out, so the redraw finds it. Posting lets the
        // resize finish first, where SendRedraw would rebuild inside it.
        m_bRebuild = 1;
        PostMessage(WM_MAP_REDRAW);
    }
}

// TRUE says the background is already done, which avoids a flash before each paint. OnPaint must
// therefore cover the whole client area itself.
BOOL CKorbexCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CKorbexCtrl::OnPaint() {
    // Constructing CPaintDC validates the update region; without it WM_PAINT would keep coming
    // back.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (m_bHostPicture) {
        dc.BitBlt(0, 0, m_sizeHost.cx, m_sizeHost.cy, &m_dcHost, 0, 0, SRCCOPY);
        // What the picture does not reach is filled white in two strips. With a 640 x 480 picture
        // in an 800 x 600 client, the right strip is 160 wide and 600 high, and the lower one is
        // 640 wide and 120 high. The corner belongs to the right strip, hence the min below.
        if (rc.right > m_sizeHost.cx) dc.FillSolidRect(m_sizeHost.cx, 0, rc.right - m_sizeHost.cx, rc.bottom, RGB(255, 255, 255));
        if (rc.bottom > m_sizeHost.cy)
            dc.FillSolidRect(0, m_sizeHost.cy, std::min<int>(rc.right, m_sizeHost.cx), rc.bottom - m_sizeHost.cy,
                             RGB(255, 255, 255));
    } else {
        dc.FillSolidRect(&rc, m_rgbBackground);
    }
}

LRESULT CKorbexCtrl::OnMapRedraw(WPARAM, LPARAM) { return RebuildMap(); }

LRESULT CKorbexCtrl::OnMapLoadRegion(WPARAM wParam, LPARAM) {
    auto* request = reinterpret_cast<CLoadRegionRequest*>(wParam);
    // Both lists are needed as targets, so a request lacking either is answered with 0 and nothing
    // is read.
    if (!request || !request->signs || !request->busLines) return 0;
    // Clearing first keeps the signs and bus lines of an earlier region from mixing with the new
    // ones.
    request->signs->clear();
    request->busLines->clear();
    return m_MapFile.ReadSigns(*request->signs, *request->busLines, request->key, TRUE);
}

LRESULT CKorbexCtrl::OnMapShowSign(WPARAM wParam, LPARAM) {
    const auto* sign = reinterpret_cast<const CMapSign*>(wParam);
    if (!sign) return 0;
    // The record is copied, so the sender's sign need not outlive the message.
    m_markedSign = *sign;
    m_markedSign.nameLength = 40;
    if (!RecenterAndName(sign->x, sign->y)) return FALSE;
    // Set before SendRedraw, which rebuilds before it returns.
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

// Module ----------------------------------------------------------------------------------
BOOL CKorbexCtrl::InitKorbex() {
    // In design mode no map is loaded, and the call still reports success.
    if (!AmbientUserMode()) return TRUE;
    LoadMap();
    // Copied after LoadMap, so that the distance origin starts from whatever origin the load left
    // behind.
    m_ptDistOrigin = m_ptOrigin;
    m_nSignCategory = 0;
    m_road.Reset();
    return TRUE;
}

void CKorbexCtrl::AboutBox() {
    m_pDialogs->MessageBox(GetSafeHwnd() ? this : nullptr,
                           std::string("地图控件, 版本 ") + "G9.0G(R)" + "\r\n" + "Orvek Suite 车辆调度系统",
                           MB_OK | MB_ICONINFORMATION);
}
