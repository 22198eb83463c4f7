#include "Menu.h"

#include "CmdUI.h"
#include "DC.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "Log.h"
#include "Messages.h"
#include "ResourceData.h"
#include "SysColors.h"
#include "Wnd.h"
#include "qt/GdiPrivate.h"
#include "qt/MenuQt.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QIconEngine>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWidgetAction>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Item {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    std::uintptr_t data = 0;
    HMENU sub = nullptr;
};

struct MenuData {
    std::vector<Item> items;
    int defaultPos = -1;
};

// Menus live on the UI thread, as windows do; handles come from a counter that
// never repeats, so a destroyed menu's handle never names another menu.
std::map<std::uintptr_t, MenuData>& Menus() {
    static std::map<std::uintptr_t, MenuData> menus;
    return menus;
}
std::map<std::uintptr_t, std::unique_ptr<CMenu>>& Wrappers() {
    static std::map<std::uintptr_t, std::unique_ptr<CMenu>> wrappers;
    return wrappers;
}
// The objects that made or attached a menu: FromHandle answers them, so a derived
// menu class gets its own MeasureItem / DrawItem calls for its items.
std::map<std::uintptr_t, CMenu*>& Permanent() {
    static std::map<std::uintptr_t, CMenu*> permanent;
    return permanent;
}
std::uintptr_t g_nextMenu = 0x10000;

std::uintptr_t Key(HMENU h) { return reinterpret_cast<std::uintptr_t>(h); }

MenuData* Data(HMENU h) {
    auto it = Menus().find(Key(h));
    return it == Menus().end() ? nullptr : &it->second;
}

HMENU NewMenu() {
    const std::uintptr_t key = g_nextMenu++;
    Menus()[key] = MenuData{};
    return reinterpret_cast<HMENU>(key);
}

// The item named by position or by command id (searched through the pop-ups).
bool Locate(HMENU h, UINT n, UINT flags, MenuData*& owner, std::size_t& index) {
    MenuData* d = Data(h);
    if (d == nullptr) return false;
    if ((flags & MF_BYPOSITION) != 0) {
        if (n >= d->items.size()) return false;
        owner = d;
        index = n;
        return true;
    }
    for (std::size_t i = 0; i < d->items.size(); ++i) {
        const Item& it = d->items[i];
        if ((it.flags & MF_POPUP) == 0 && (it.flags & MF_SEPARATOR) == 0 && it.id == n) {
            owner = d;
            index = i;
            return true;
        }
    }
    for (std::size_t i = 0; i < d->items.size(); ++i) {
        if (d->items[i].sub != nullptr && Locate(d->items[i].sub, n, flags, owner, index)) return true;
    }
    return false;
}

HMENU BuildFromTemplate(const std::vector<MenuItemTemplate>& items, bool bar) {
    HMENU h = NewMenu();
    (void)bar;
    for (const auto& t : items) {
        Item it;
        it.flags = t.nFlags;
        it.id = t.nID;
        it.text = t.strText;
        if ((t.nFlags & MF_POPUP) != 0) it.sub = BuildFromTemplate(t.children, false);
        Data(h)->items.push_back(std::move(it));
    }
    return h;
}

Item MakeItem(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    Item it;
    it.flags = nFlags & ~(MF_BYPOSITION);
    if ((nFlags & MF_POPUP) != 0) {
        it.sub = reinterpret_cast<HMENU>(nIDNewItem);
    } else {
        it.id = static_cast<UINT>(nIDNewItem);
    }
    if ((nFlags & MF_OWNERDRAW) != 0) {
        it.data = reinterpret_cast<std::uintptr_t>(lpszNewItem);
    } else if (lpszNewItem != nullptr && (nFlags & (MF_SEPARATOR | MF_BITMAP)) == 0) {
        it.text = lpszNewItem;
    }
    return it;
}

void DestroyTree(HMENU h) {
    MenuData* d = Data(h);
    if (d == nullptr) return;
    std::vector<HMENU> subs;
    for (const Item& it : d->items)
        if (it.sub != nullptr) subs.push_back(it.sub);
    Menus().erase(Key(h));
    auto p = Permanent().find(Key(h));
    if (p != Permanent().end()) {
        p->second->m_hMenu = nullptr;
        Permanent().erase(p);
    }
    auto w = Wrappers().find(Key(h));
    if (w != Wrappers().end()) {
        w->second->m_hMenu = nullptr;
        Wrappers().erase(w);
    }
    for (HMENU s : subs) DestroyTree(s);
}

QPointer<QMenu> g_openMenu;
UINT g_endCommand = 0;
bool g_endRequested = false;

QColor SysColor(int index) { return gdi::ToQColor(GetSysColor(index)); }

// The classic look of a pop-up: a raised edge, the menu colour under and between
// the items, none of the style's margins, so owner-drawn items meet edge to edge
// and fill the menu's width as the original system draws them.
class PopupStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuPanelWidth: return 3;  // the raised edge (2) and one pixel of menu colour
        case PM_MenuHMargin:
        case PM_MenuVMargin: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Disabled items light up under the mouse too, as they do on the original.
        if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelMenu) {
            painter->fillRect(option->rect, SysColor(COLOR_MENU));
            return;
        }
        if (element == PE_FrameMenu) {
            const QRect r = option->rect;
            painter->fillRect(r, SysColor(COLOR_MENU));
            auto edge = [&](const QRect& e, int topLeft, int bottomRight) {
                painter->fillRect(QRect(e.left(), e.top(), e.width() - 1, 1), SysColor(topLeft));
                painter->fillRect(QRect(e.left(), e.top(), 1, e.height() - 1), SysColor(topLeft));
                painter->fillRect(QRect(e.left(), e.bottom(), e.width(), 1), SysColor(bottomRight));
                painter->fillRect(QRect(e.right(), e.top(), 1, e.height()), SysColor(bottomRight));
            };
            edge(r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
            edge(r.adjusted(1, 1, -1, -1), COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuEmptyArea) {
            painter->fillRect(option->rect, SysColor(COLOR_MENU));
            return;
        }
        // The base style lights an item up only while it is enabled: a disabled item
        // the arrows or the mouse had reached showed nothing, so Down seemed to skip
        // a key and Enter then ran an item one further than the user counted. It is
        // drawn on the highlight with its grey text, as the original draws it.
        if (element == CE_MenuItem && (option->state & State_Selected) && !(option->state & State_Enabled)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator)
                painter->fillRect(option->rect, SysColor(COLOR_HIGHLIGHT));
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// A standard picture of a style, asked of it when first drawn or measured: the
// style reads its pictures from Qt's resources through the image readers, which
// a button that is made hidden and may never show need not wait for.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap picture, const QWidget* widget)
        : m_style(style), m_picture(picture), m_widget(widget) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Loaded().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Loaded().availableSizes(mode, state);
    }
    bool isNull() override { return m_style == nullptr ? m_icon.isNull() : false; }
    QIconEngine* clone() const override {
        auto* copy = new DeferredStandardIcon(m_style, m_picture, m_widget);
        copy->m_icon = m_icon;
        return copy;
    }

    static int Reads() { return s_reads; }

private:
    const QIcon& Loaded() {
        if (m_style != nullptr) {
            ++s_reads;
            m_icon = m_style->standardIcon(m_picture, nullptr, m_widget);
            m_style = nullptr;
        }
        return m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_picture;
    QPointer<const QWidget> m_widget;
    QIcon m_icon;
    static inline int s_reads = 0;
};

// The application's style: Qt's own, but for the menu bar's extension button,
// whose picture every new menu bar asks for as it is made.
class FrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option, const QWidget* widget) const override {
        if (picture == SP_ToolBarHorizontalExtensionButton && option == nullptr)
            return QIcon(new DeferredStandardIcon(baseStyle(), picture, widget));
        return QProxyStyle::standardIcon(picture, option, widget);
    }
};

// Every pop-up the layer fills wears the classic style and colours. The style
// object lives as long as the application.
void ApplyClassicLook(QMenu* qmenu) {
    static QPointer<PopupStyle> style;
    if (!style) {
        style = new PopupStyle;
        style->setParent(QCoreApplication::instance());
    }
    if (qmenu->style() != style.data()) qmenu->setStyle(style);
    QPalette pal = qmenu->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) pal.setColor(role, SysColor(COLOR_MENU));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, SysColor(COLOR_MENUTEXT));
    pal.setColor(QPalette::Highlight, SysColor(COLOR_HIGHLIGHT));
    pal.setColor(QPalette::HighlightedText, SysColor(COLOR_HIGHLIGHTTEXT));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, SysColor(COLOR_GRAYTEXT));
    qmenu->setPalette(pal);
}

// An owner-drawn item: its size from WM_MEASUREITEM and its picture from
// WM_DRAWITEM, drawn through a memory DC over the whole row the menu gives it (the
// widest item's width). The menu itself takes the mouse over it, so hovering,
// clicking and the keyboard work as for every other item, and the row is drawn
// selected while it is the menu's active item.
class OwnerDrawItemWidget : public QWidget {
public:
    OwnerDrawItemWidget(HMENU menu, const Item& item, HWND owner, CMenu* hook, QAction* action, bool isDefault)
        : m_menu(menu), m_item(item), m_owner(owner), m_hook(hook), m_action(action), m_default(isDefault) {
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, item.id, 0, 0, item.data};
        if (::SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis)) == 0 && m_hook != nullptr)
            m_hook->MeasureItem(&mis);
        m_size = QSize(std::max<int>(1, static_cast<int>(mis.itemWidth)), std::max<int>(1, static_cast<int>(mis.itemHeight)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }
    // Drawn again when it became or stopped being the menu's active item.
    void Refresh() {
        if (Selected() != m_paintedSelected) update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bmp;
        bmp.CreateBitmap(width(), height(), 1, 32, nullptr);
        CBitmap* old = dc.SelectObject(&bmp);
        // The owner draws over the menu's background, as on the original, where
        // the menu window has erased the row before WM_DRAWITEM.
        dc.FillSolidRect(0, 0, width(), height(), GetSysColor(COLOR_MENU));
        UINT state = 0;
        if ((m_item.flags & MF_GRAYED) != 0) state |= ODS_GRAYED;
        if ((m_item.flags & MF_DISABLED) != 0) state |= ODS_DISABLED;
        if ((m_item.flags & MF_CHECKED) != 0) state |= ODS_CHECKED;
        if (m_default) state |= ODS_DEFAULT;
        m_paintedSelected = Selected();
        if (m_paintedSelected) state |= ODS_SELECTED;
        DRAWITEMSTRUCT dis{ODT_MENU, 0, m_item.id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(m_menu), &dc,
                           RECT{0, 0, width(), height()}, m_item.data};
        if (::SendMessage(m_owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)) == 0 && m_hook != nullptr)
            m_hook->DrawItem(&dis);
        dc.SelectObject(old);
        const std::vector<BYTE> bits = bmp.GetBits(32, false);
        QImage img(bits.data(), width(), height(), width() * 4, QImage::Format_RGB32);
        QPainter p(this);
        p.drawImage(0, 0, img);
        if (m_action->menu() != nullptr) {
            // The system adds the arrow of a sub-menu to what the owner drew.
            const int cy = height() / 2, x = width() - 9;
            p.setPen(Qt::NoPen);
            p.setBrush((state & ODS_SELECTED) ? SysColor(COLOR_HIGHLIGHTTEXT) : SysColor(COLOR_MENUTEXT));
            const QPoint arrow[] = {QPoint(x, cy - 4), QPoint(x + 4, cy), QPoint(x, cy + 4)};
            p.drawPolygon(arrow, 3);
        }
    }

private:
    bool Selected() const {
        auto* qmenu = qobject_cast<QMenu*>(parentWidget());
        return qmenu != nullptr && qmenu->activeAction() == m_action;
    }
    HMENU m_menu;
    Item m_item;
    HWND m_owner;
    CMenu* m_hook;
    QAction* m_action;
    bool m_default;
    QSize m_size;
    bool m_paintedSelected = false;
};

// The menu repaints the row of its active item, but not the widget of an
// owner-drawn row there: after each event that can move the active item, the rows
// whose selection changed draw themselves again.
class OwnerDrawRefresher : public QObject {
public:
    // The rows are kept here, not looked up: without moc these classes have no
    // meta-object of their own, so Qt's look-ups by type would match any widget.
    static void Watch(QMenu* menu, OwnerDrawItemWidget* row) {
        auto* refresher = qvariant_cast<QObject*>(menu->property(kProperty));
        if (refresher == nullptr) {
            refresher = new OwnerDrawRefresher(menu);
            menu->setProperty(kProperty, QVariant::fromValue(refresher));
        }
        static_cast<OwnerDrawRefresher*>(refresher)->m_rows.emplace_back(row);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::Leave:
        case QEvent::Enter:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: QTimer::singleShot(0, this, [this] { Refresh(); }); break;
        default: break;
        }
        return false;
    }

private:
    static constexpr const char* kProperty = "orvekOwnerDrawRefresher";
    explicit OwnerDrawRefresher(QMenu* menu) : QObject(menu) {
        menu->installEventFilter(this);
        QObject::connect(menu, &QMenu::hovered, this, [this] { Refresh(); });
    }
    void Refresh() {
        // Rows of an earlier filling are gone with their actions.
        std::erase_if(m_rows, [](const QPointer<QWidget>& row) { return row.isNull(); });
        for (const QPointer<QWidget>& row : m_rows) static_cast<OwnerDrawItemWidget*>(row.data())->Refresh();
    }
    std::vector<QPointer<QWidget>> m_rows;
};

// The mouse in a tracked pop-up, as the original's menu loop takes it. The
// release of the press that opened the menu (the windows that open theirs at the
// right press) neither closes it nor chooses the item it happens to be over: it
// chooses an item only after the pointer moved onto it (press, drag, release) or
// when the press was made in the menu. A release anywhere else leaves the menu
// open; a press outside the menus closes it (Qt's own rule). Right-button presses
// and releases take part only with TPM_RIGHTBUTTON.
class TrackedMouse : public QObject {
public:
    TrackedMouse(QMenu* top, bool rightButton) : m_top(top), m_right(rightButton), m_openAt(QCursor::pos()) {}
    QPointer<QAction> chosen;

    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        if (!Ours(qobject_cast<QWidget*>(watched))) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint global = me->globalPosition().toPoint();
        if (type == QEvent::MouseMove) {
            if ((global - m_openAt).manhattanLength() > QApplication::startDragDistance()) m_moved = true;
            return false;
        }
        if (me->button() == Qt::RightButton && !m_right) return true;
        if (type != QEvent::MouseButtonRelease) {
            m_pressedInMenu = MenuAt(global) != nullptr;
            return false;
        }
        QMenu* menu = MenuAt(global);
        QAction* action = menu != nullptr ? menu->actionAt(menu->mapFromGlobal(global)) : nullptr;
        const bool counts = m_pressedInMenu || m_moved;
        m_pressedInMenu = false;
        if (action != nullptr && counts && action->isEnabled() && !action->isSeparator() && action->menu() == nullptr) {
            chosen = action;
            menu->setActiveAction(action);
            // Triggered first, so a menu bar above hears of it too, then closed.
            action->activate(QAction::Trigger);
            if (m_top) m_top->close();
        }
        return true;
    }

private:
    // One of the tracked menus (the top one or a sub-menu opened from it), or a
    // widget inside one.
    bool Ours(QWidget* w) const {
        while (w != nullptr && qobject_cast<QMenu*>(w) == nullptr) w = w->parentWidget();
        for (auto* m = qobject_cast<QMenu*>(w); m != nullptr; m = qobject_cast<QMenu*>(m->parentWidget()))
            if (m == m_top.data()) return true;
        return false;
    }
    // The open menu of ours under a screen point, the innermost first.
    QMenu* MenuAt(QPoint global) const {
        for (QWidget* w = QApplication::activePopupWidget(); w != nullptr; w = w->parentWidget()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (menu == nullptr) break;
            if (Ours(menu) && menu->isVisible() && menu->geometry().contains(global)) return menu;
        }
        return nullptr;
    }
    QPointer<QMenu> m_top;
    bool m_right;
    QPoint m_openAt;
    bool m_moved = false;
    bool m_pressedInMenu = false;
};

QString MenuText(const std::string& gbkText) {
    return QString::fromUtf8(gbk::ToUtf8(gbkText));
}

}  // namespace

namespace menuqt {

void UseFrameStyle() {
    QStyle* current = QApplication::style();
    if (current == nullptr || dynamic_cast<FrameStyle*>(current) != nullptr) return;
    if (QStyle* base = QStyleFactory::create(current->name())) QApplication::setStyle(new FrameStyle(base));
}

int DeferredStandardIconReads() { return DeferredStandardIcon::Reads(); }

void Populate(QMenu* qmenu, HMENU hMenu, HWND owner, CMenu* hook, bool sendInit) {
    qmenu->clear();
    ApplyClassicLook(qmenu);
    if (sendInit) ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    if (hook == nullptr) hook = CMenu::FromHandle(hMenu);
    MenuData* d = Data(hMenu);
    if (d == nullptr) return;
    const std::vector<Item> items = d->items;  // handlers may change the menu while we build
    const int defaultPos = d->defaultPos;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if ((it.flags & MF_SEPARATOR) != 0) {
            qmenu->addSeparator();
            continue;
        }
        // Tab separates the text from the shortcut shown at the right, as Qt does too.
        const QString text = MenuText(it.text);
        const bool enabled = (it.flags & (MF_GRAYED | MF_DISABLED)) == 0;
        const bool isDefault = static_cast<int>(i) == defaultPos;
        QAction* action = nullptr;
        if ((it.flags & MF_OWNERDRAW) != 0) {
            auto* wa = new QWidgetAction(qmenu);
            auto* row = new OwnerDrawItemWidget(hMenu, it, owner, hook, wa, isDefault);
            wa->setDefaultWidget(row);
            OwnerDrawRefresher::Watch(qmenu, row);
            action = wa;
        } else {
            action = new QAction(text, qmenu);
            action->setCheckable((it.flags & MF_CHECKED) != 0);
            action->setChecked((it.flags & MF_CHECKED) != 0);
            if (isDefault) {
                QFont f = action->font();
                f.setBold(true);
                action->setFont(f);
            }
        }
        if (it.sub != nullptr) {
            auto* sub = new QMenu(text, qmenu);
            action->setMenu(sub);
            HMENU subHandle = it.sub;
            QObject::connect(sub, &QMenu::aboutToShow, sub,
                             [sub, subHandle, owner] { Populate(sub, subHandle, owner, nullptr, true); });
        }
        qmenu->addAction(action);
        action->setEnabled(enabled);
        action->setData(static_cast<uint>(it.id));
    }
}

}  // namespace menuqt

CMenu::CMenu() = default;

CMenu::~CMenu() {
    if (m_bOwns && m_hMenu != nullptr) DestroyMenu();
    Forget();
}

void CMenu::Remember() {
    if (m_hMenu != nullptr) Permanent()[Key(m_hMenu)] = this;
}

void CMenu::Forget() {
    for (auto it = Permanent().begin(); it != Permanent().end();) {
        if (it->second == this) it = Permanent().erase(it);
        else ++it;
    }
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (Data(hMenu) == nullptr) return nullptr;
    auto p = Permanent().find(Key(hMenu));
    if (p != Permanent().end()) return p->second;
    auto& w = Wrappers()[Key(hMenu)];
    if (!w) {
        w = std::make_unique<CMenu>();
        w->m_hMenu = hMenu;
    }
    return w.get();
}

BOOL CMenu::CreateMenu() {
    if (m_hMenu != nullptr) return FALSE;
    m_hMenu = NewMenu();
    m_bOwns = true;
    Remember();
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() { return CreateMenu(); }

BOOL CMenu::LoadMenu(UINT nIDResource) {
    if (m_hMenu != nullptr) return FALSE;
    const auto* t = CResourceData::Get().FindMenu(nIDResource);
    if (t == nullptr) {
        CLog::LogString(0, StrFormat("CMenu::LoadMenu no menu %u", nIDResource));
        return FALSE;
    }
    m_hMenu = BuildFromTemplate(*t, true);
    m_bOwns = true;
    Remember();
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) return FALSE;
    HMENU h = m_hMenu;
    Forget();
    m_hMenu = nullptr;
    m_bOwns = false;
    if (Data(h) == nullptr) return FALSE;
    DestroyTree(h);
    return TRUE;
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (m_hMenu != nullptr || Data(hMenu) == nullptr) return FALSE;
    m_hMenu = hMenu;
    m_bOwns = true;
    Remember();
    return TRUE;
}

HMENU CMenu::Detach() {
    Forget();
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    m_bOwns = false;
    return h;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    MenuData* d = Data(m_hMenu);
    if (d == nullptr) return FALSE;
    d->items.push_back(MakeItem(nFlags, nIDNewItem, lpszNewItem));
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    MenuData* d = Data(m_hMenu);
    if (d == nullptr) return FALSE;
    MenuData* owner = d;
    std::size_t index = d->items.size();
    if ((nFlags & MF_BYPOSITION) != 0) {
        // A position past the end appends, as the original does for -1.
        index = std::min<std::size_t>(nPosition, d->items.size());
    } else if (!Locate(m_hMenu, nPosition, nFlags, owner, index)) {
        return FALSE;
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index),
                        MakeItem(nFlags, nIDNewItem, lpszNewItem));
    if (owner->defaultPos >= static_cast<int>(index)) ++owner->defaultPos;
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(m_hMenu, nPosition, nFlags, owner, index)) return FALSE;
    Item it = MakeItem(nFlags, nIDNewItem, lpszNewItem);
    Item& old = owner->items[index];
    // An owner-drawn item changed without a new text keeps its text for GetMenuString.
    if ((nFlags & MF_OWNERDRAW) != 0) it.text = old.text;
    if (old.sub != nullptr && old.sub != it.sub) DestroyTree(old.sub);
    old = std::move(it);
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(m_hMenu, nPosition, nFlags, owner, index)) return FALSE;
    HMENU sub = owner->items[index].sub;
    RemoveMenu(nPosition, nFlags);
    if (sub != nullptr) DestroyTree(sub);
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(m_hMenu, nPosition, nFlags, owner, index)) return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (owner->defaultPos == static_cast<int>(index)) owner->defaultPos = -1;
    else if (owner->defaultPos > static_cast<int>(index)) --owner->defaultPos;
    return TRUE;
}

UINT CMenu::GetMenuItemCount() const {
    const MenuData* d = Data(m_hMenu);
    return d == nullptr ? static_cast<UINT>(-1) : static_cast<UINT>(d->items.size());
}

UINT CMenu::GetMenuItemID(int nPos) const {
    const MenuData* d = Data(m_hMenu);
    if (d == nullptr || nPos < 0 || nPos >= static_cast<int>(d->items.size())) return static_cast<UINT>(-1);
    const Item& it = d->items[static_cast<std::size_t>(nPos)];
    if (it.sub != nullptr) return static_cast<UINT>(-1);
    if ((it.flags & MF_SEPARATOR) != 0) return 0;
    return it.id;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(m_hMenu, nID, nFlags, owner, index)) return static_cast<UINT>(-1);
    const Item& it = owner->items[index];
    UINT state = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_OWNERDRAW | MF_POPUP |
                             MF_MENUBARBREAK | MF_MENUBREAK | MF_RADIOCHECK | MF_HILITE);
    if (static_cast<int>(index) == owner->defaultPos) state |= MF_DEFAULT;
    if (it.sub != nullptr) {
        const MenuData* s = Data(it.sub);
        state = (state & 0xFF) | (static_cast<UINT>(s == nullptr ? 0 : s->items.size()) << 8);
    }
    return state;
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
    std::string text;
    const int n = GetMenuString(nIDItem, text, nFlags);
    if (lpString == nullptr || nMaxCount <= 0) return n;
    const std::size_t len = gbk::CutLength(text, static_cast<std::size_t>(nMaxCount - 1));
    std::memcpy(lpString, text.data(), len);
    lpString[len] = '\0';
    return static_cast<int>(len);
}

int CMenu::GetMenuString(UINT nIDItem, std::string& rString, UINT nFlags) const {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    rString.clear();
    if (!Locate(m_hMenu, nIDItem, nFlags, owner, index)) return 0;
    rString = owner->items[index].text;
    return static_cast<int>(rString.size());
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    const MenuData* d = Data(m_hMenu);
    if (d == nullptr || nPos < 0 || nPos >= static_cast<int>(d->items.size())) return nullptr;
    return FromHandle(d->items[static_cast<std::size_t>(nPos)].sub);
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(m_hMenu, nIDCheckItem, nCheck, owner, index)) return static_cast<UINT>(-1);
    Item& it = owner->items[index];
    const UINT previous = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~(MF_CHECKED | MF_RADIOCHECK)) | (nCheck & MF_CHECKED);
    return previous;
}

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
    BOOL found = FALSE;
    for (UINT n = nIDFirst; n <= nIDLast; ++n) {
        MenuData* owner = nullptr;
        std::size_t index = 0;
        if (!Locate(m_hMenu, n, nFlags, owner, index)) continue;
        Item& it = owner->items[index];
        it.flags &= ~(MF_CHECKED | MF_RADIOCHECK);
        if (n == nIDItem) {
            it.flags |= MF_CHECKED | MF_RADIOCHECK;
            found = TRUE;
        }
    }
    return found;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(m_hMenu, nIDEnableItem, nEnable, owner, index)) return static_cast<UINT>(-1);
    Item& it = owner->items[index];
    const UINT previous = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

BOOL CMenu::SetMenuDefaultItem(UINT uItem, BOOL fByPos) {
    MenuData* d = Data(m_hMenu);
    if (d == nullptr) return FALSE;
    if (uItem == static_cast<UINT>(-1)) {
        d->defaultPos = -1;
        return TRUE;
    }
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(m_hMenu, uItem, fByPos ? MF_BYPOSITION : MF_BYCOMMAND, owner, index)) return FALSE;
    owner->defaultPos = static_cast<int>(index);
    return TRUE;
}

UINT CMenu::GetMenuDefaultItem(UINT fByPos) const {
    const MenuData* d = Data(m_hMenu);
    if (d == nullptr || d->defaultPos < 0) return static_cast<UINT>(-1);
    if (fByPos != 0) return static_cast<UINT>(d->defaultPos);
    return d->items[static_cast<std::size_t>(d->defaultPos)].id;
}

std::uintptr_t CMenu::GetMenuItemData(UINT uItem, BOOL fByPos) const {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(m_hMenu, uItem, fByPos ? MF_BYPOSITION : MF_BYCOMMAND, owner, index)) return 0;
    return owner->items[index].data;
}

BOOL CMenu::SetMenuItemData(UINT uItem, std::uintptr_t data, BOOL fByPos) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(m_hMenu, uItem, fByPos ? MF_BYPOSITION : MF_BYCOMMAND, owner, index)) return FALSE;
    owner->items[index].data = data;
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT /*lpRect*/) {
    if (Data(m_hMenu) == nullptr || pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) {
        CLog::LogString(0, "CMenu::TrackPopupMenu no menu or no owner");
        return FALSE;
    }
    if (g_openMenu) {
        CLog::LogString(0, "CMenu::TrackPopupMenu a menu is open already");
        return FALSE;
    }
    const HWND owner = pWnd->GetSafeHwnd();
    QMenu qmenu;
    const bool systemMenu = (nFlags & TPM_SYSTEMMENU) != 0;
    if (systemMenu) ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), MAKELPARAM(0, TRUE));
    menuqt::Populate(&qmenu, m_hMenu, owner, this, !systemMenu);
    g_openMenu = &qmenu;
    g_endRequested = false;
    QPoint at(x, y);
    qmenu.adjustSize();
    const QSize size = qmenu.sizeHint();
    if ((nFlags & TPM_RIGHTALIGN) != 0) at.rx() -= size.width();
    else if ((nFlags & TPM_CENTERALIGN) != 0) at.rx() -= size.width() / 2;
    if ((nFlags & TPM_BOTTOMALIGN) != 0) at.ry() -= size.height();
    else if ((nFlags & TPM_VCENTERALIGN) != 0) at.ry() -= size.height() / 2;
    TrackedMouse mouse(&qmenu, (nFlags & TPM_RIGHTBUTTON) != 0);
    qApp->installEventFilter(&mouse);
    QAction* chosen = qmenu.exec(at);
    qApp->removeEventFilter(&mouse);
    if (mouse.chosen) chosen = mouse.chosen;
    g_openMenu = nullptr;
    UINT command = chosen != nullptr ? chosen->data().toUInt() : 0;
    if (g_endRequested) command = g_endCommand;
    if ((nFlags & TPM_RETURNCMD) != 0) return static_cast<BOOL>(command);
    if (command != 0 && systemMenu) ::PostMessage(owner, WM_SYSCOMMAND, command, MAKELPARAM(x, y));
    else if (command != 0) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return command != 0 ? TRUE : FALSE;
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

void EndMenu(UINT nCommand) {
    if (!g_openMenu) return;
    g_endCommand = nCommand;
    g_endRequested = true;
    g_openMenu->close();
}

BOOL IsMenu(HMENU hMenu) { return Data(hMenu) != nullptr ? TRUE : FALSE; }

BOOL DestroyMenu(HMENU hMenu) {
    if (Data(hMenu) == nullptr) return FALSE;
    DestroyTree(hMenu);
    return TRUE;
}

void AfxUpdateMenuCmdUI(CMenu* pPopup, CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
    if (pPopup == nullptr || pTarget == nullptr) return;
    class CMenuCmdUI : public CCmdUI {
    public:
        CMenu* menu = nullptr;
        void Enable(BOOL bOn) override {
            CCmdUI::Enable(bOn);
            menu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
        }
        void SetCheck(int nCheck) override {
            CCmdUI::SetCheck(nCheck);
            menu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck != 0 ? MF_CHECKED : MF_UNCHECKED));
        }
        void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
        void SetText(LPCTSTR lpszText) override {
            CCmdUI::SetText(lpszText);
            const UINT state = menu->GetMenuState(m_nIndex, MF_BYPOSITION);
            menu->ModifyMenu(m_nIndex, MF_BYPOSITION | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), m_nID,
                             lpszText);
        }
    } ui;
    ui.menu = pPopup;
    const UINT count = pPopup->GetMenuItemCount();
    for (UINT i = 0; i < count && count != static_cast<UINT>(-1); ++i) {
        const UINT id = pPopup->GetMenuItemID(static_cast<int>(i));
        if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators and pop-ups
        ui.m_nIndex = i;
        ui.m_nID = id;
        ui.DoUpdate(pTarget, bDisableIfNoHandler);
    }
}
