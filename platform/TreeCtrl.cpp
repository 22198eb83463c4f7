#include "TreeCtrl.h"

#include "CompactText.h"
#include "Edit.h"
#include "GbkText.h"
#include "ImageList.h"
#include "Log.h"
#include "PageArena.h"
#include "PagedList.h"
#include "SysColors.h"
#include "qt/CtrlSupport.h"
#include "qt/ItemViewSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

// A handle is a number from one counter for every tree in its high bits, so that
// no handle ever names two items and later items compare greater, and the item's
// slot in its tree's table in the low bits, so that a handle finds its item in an
// array (a hashed table of handles took twice the room, an entry per vehicle in
// every tree of a fleet). Slots of deleted items are given to later ones; a handle
// names its item only while the item in its slot carries that handle.
constexpr unsigned kSlotBits = 24;  // 16.7 million items in one tree at once
constexpr std::uintptr_t kSlotMask = (std::uintptr_t{1} << kSlotBits) - 1;
// Numbers stay below the pseudo-handles TVI_ROOT .. TVI_SORT at the top of the range.
constexpr std::uintptr_t kLastSerial = (std::uintptr_t{1} << (64 - kSlotBits)) - 2;
std::atomic<std::uintptr_t> g_nextSerial{1};

struct Node;

// The children of an item are kept in runs of neighbours, so that taking one out of
// (or putting one into) an item of tens of thousands of children moves one run's
// pointers instead of the whole list. A row is the number of children in the runs
// before the node's (a sum over the runs' sizes kept in a binary indexed tree) plus
// its place in the run.
struct Run {
    Node* owner = nullptr;  // the parent
    std::size_t index = 0;  // the run's place among the parent's runs
    std::vector<Node*> items;
};

// Runs grow to this many children before they are cut in two; a run left with a
// quarter of it joins a neighbour that has room.
constexpr std::size_t kRunMax = 128;
static_assert(kRunMax < 0xFFFF, "a place in a run fits a node's 16 bits");

struct Kids {
    std::vector<std::unique_ptr<Run>> runs;
    std::size_t size = 0;
    // sums[i] (from 1) holds the sizes of the runs i - (i & -i) .. i - 1.
    std::vector<std::size_t> sums{0};

    // The children in the runs before the one at `ri`.
    std::size_t Before(std::size_t ri) const {
        std::size_t n = 0;
        for (std::size_t i = ri; i > 0; i -= i & (0 - i)) n += sums[i];
        return n;
    }
    void Grew(std::size_t ri, std::ptrdiff_t by) {
        for (std::size_t i = ri + 1; i < sums.size(); i += i & (0 - i)) sums[i] += static_cast<std::size_t>(by);
    }
    // The run of a row below the size, and the row's place in it.
    std::size_t Find(std::size_t row, std::size_t& place) const {
        std::size_t at = 0;
        std::size_t step = 1;
        while (step * 2 < sums.size()) step *= 2;
        for (; step > 0; step /= 2) {
            if (at + step < sums.size() && sums[at + step] <= row) {
                at += step;
                row -= sums[at];
            }
        }
        place = row;
        return at;
    }
    // Numbers the runs from `from` on and sums their sizes anew.
    void Renumber(std::size_t from) {
        for (std::size_t i = from; i < runs.size(); ++i) runs[i]->index = i;
        sums.assign(runs.size() + 1, 0);
        for (std::size_t i = 1; i < sums.size(); ++i) {
            sums[i] += runs[i - 1]->items.size();
            const std::size_t up = i + (i & (0 - i));
            if (up < sums.size()) sums[up] += sums[i];
        }
    }
    // Adds an empty run at the end.
    Run* Append(Node* owner) {
        auto r = std::make_unique<Run>();
        r->owner = owner;
        r->index = runs.size();
        runs.push_back(std::move(r));
        const std::size_t i = runs.size();
        sums.push_back(Before(i - 1) - Before(i - (i & (0 - i))));
        return runs.back().get();
    }
};

// An item. A tree of every vehicle in a fleet holds one per vehicle, in several
// trees at once, so it is kept small: the label once, as the GBK text the callers
// gave (converted only for the rows the view draws or measures), and the children
// only where there are children.
struct Node {
    Run* run = nullptr;  // the run it lies in among its parent's children; null for the invisible root
    std::unique_ptr<Kids> kids;
    CCompactText text;
    HTREEITEM handle = nullptr;
    LPARAM lParam = 0;
    int image = 0;
    int selImage = 0;
    UINT state = 0;  // TVIS_ bits the tree keeps, TVIS_EXPANDED among them (not SELECTED: the caret)
    std::uint16_t pos = 0;    // its place in the run: exact, or a hint that changes in front of it made stale
    std::uint16_t flags = 0;  // kHasOwnerWord

    Node* Parent() const { return run != nullptr ? run->owner : nullptr; }
    std::size_t Count() const { return kids ? kids->size : 0; }
    Node* Child(std::size_t i) const;
    Node* FirstChild() const { return Count() > 0 ? kids->runs.front()->items.front() : nullptr; }
    Node* LastChild() const { return Count() > 0 ? kids->runs.back()->items.back() : nullptr; }
    // f(child) for every child in order; f must not add or remove children.
    template <class F>
    void ForEachChild(F&& f) const {
        if (!kids) return;
        for (const auto& r : kids->runs)
            for (Node* c : r->items) f(c);
    }
    bool Expanded() const { return (state & TVIS_EXPANDED) != 0; }

    // Items come from one arena for every tree: the heap gives a 64-byte object an
    // 80-byte block, and a fleet's trees hold an item per vehicle each.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};
// The owner's word of the item is set (the tree's table of words holds it at the
// item's slot).
constexpr std::uint16_t kHasOwnerWord = 1;

struct NodeMemory {
    std::mutex lock;  // trees of other threads (tests) take items too
    CPageArena arena;
};
// Never destroyed: items may outlive any one tree's teardown order.
NodeMemory& Nodes() {
    static NodeMemory* memory = new NodeMemory;
    return *memory;
}

void* Node::operator new(std::size_t size) {
    NodeMemory& m = Nodes();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (void* p = m.arena.Allocate(size)) return p;
    }
    return ::operator new(size);
}

void Node::operator delete(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    NodeMemory& m = Nodes();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.arena.Owns(p)) {
            m.arena.Free(p, size);
            return;
        }
    }
    ::operator delete(p);
}

static_assert(sizeof(Node) <= 64, "an item stays in the arena's 64-byte class");

// Tables by slot grow a page at a time: a tree of a fleet's vehicles grows them
// without copying, and without the half-empty end a doubled array has; a page is
// small enough for a small tree.
template <class T>
using SlotTable = CPagedList<T, 256>;

// The items of one tree by slot (the low bits of their handles). A free slot holds
// the next free one, marked in its lowest bit (items are aligned), so the free slots
// cost no room of their own.
class ItemSlots {
public:
    Node* Find(HTREEITEM h) const {
        const std::uintptr_t slot = reinterpret_cast<std::uintptr_t>(h) & kSlotMask;
        if (slot >= m_slots.size() || (m_slots[slot] & 1) != 0) return nullptr;
        Node* n = reinterpret_cast<Node*>(m_slots[slot]);
        return n->handle == h ? n : nullptr;
    }
    // A slot for a new item, or -1 when the tree is full.
    std::ptrdiff_t Take() {
        if (m_free != kNone) {
            const std::size_t slot = m_free;
            m_free = m_slots[slot] >> 1;
            return static_cast<std::ptrdiff_t>(slot);
        }
        if (m_slots.size() > kSlotMask) return -1;
        m_slots.push_back(1 | (kNone << 1));
        return static_cast<std::ptrdiff_t>(m_slots.size() - 1);
    }
    void Put(std::size_t slot, Node* n) {
        m_slots[slot] = reinterpret_cast<std::uintptr_t>(n);
        ++m_size;
    }
    // The item's slot is free again; a slot never given an item (Take without Put) too.
    void Free(std::size_t slot) {
        if ((m_slots[slot] & 1) == 0) --m_size;
        m_slots[slot] = 1 | (m_free << 1);
        m_free = slot;
    }
    void Clear() {
        m_slots.clear();
        m_free = kNone;
        m_size = 0;
    }
    std::size_t Size() const { return m_size; }
    std::size_t Slots() const { return m_slots.size(); }
    template <class F>
    void ForEach(F&& f) const {
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if ((m_slots[i] & 1) == 0) f(reinterpret_cast<Node*>(m_slots[i]));
    }

private:
    static constexpr std::uintptr_t kNone = kSlotMask + 1;
    SlotTable<std::uintptr_t> m_slots;
    std::uintptr_t m_free = kNone;
    std::size_t m_size = 0;
};

// The slot of a handle.
std::size_t SlotOf(HTREEITEM h) { return reinterpret_cast<std::uintptr_t>(h) & kSlotMask; }

// The place of a node in its run: the hint checked, then the run searched from it
// towards the front (where removals move it), then behind it.
std::size_t PlaceInRun(const Node* n) {
    const std::vector<Node*>& items = n->run->items;
    const std::size_t hint = std::min(static_cast<std::size_t>(n->pos), items.size() - 1);
    std::size_t at = hint;
    if (items[hint] != n) {
        const auto before = std::find(std::make_reverse_iterator(items.begin() + static_cast<std::ptrdiff_t>(hint)),
                                      items.rend(), n);
        at = before != items.rend() ? static_cast<std::size_t>(items.rend() - before) - 1
                                    : static_cast<std::size_t>(std::find(items.begin() + static_cast<std::ptrdiff_t>(hint),
                                                                         items.end(), n) - items.begin());
    }
    const_cast<Node*>(n)->pos = static_cast<std::uint16_t>(at);
    return at;
}

// The row of a node among its parent's children.
int RowOf(const Node* n) {
    const Run* r = n->run;
    return static_cast<int>(r->owner->kids->Before(r->index) + PlaceInRun(n));
}

// The run holding a row (below the size) and the row's place in it: the last run
// for the rows at the end, else a search of the sums.
std::size_t RunOfRow(const Kids& k, std::size_t row, std::size_t& place) {
    const std::size_t lastFirst = k.size - k.runs.back()->items.size();
    if (row >= lastFirst) {
        place = row - lastFirst;
        return k.runs.size() - 1;
    }
    return k.Find(row, place);
}

Node* Node::Child(std::size_t i) const {
    if (i >= Count()) return nullptr;
    if (i == 0) return FirstChild();
    std::size_t place = 0;
    const std::size_t ri = RunOfRow(*kids, i, place);
    return kids->runs[ri]->items[place];
}

// Gives the nodes of a run from `from` on their place (and run).
void Renumber(Run& r, std::size_t from) {
    for (std::size_t i = from; i < r.items.size(); ++i) {
        r.items[i]->run = &r;
        r.items[i]->pos = static_cast<std::uint16_t>(i);
    }
}

// The node's neighbour one step after (+1) or before (-1) it, or null.
Node* Sibling(const Node* n, int step) {
    const Run& r = *n->run;
    const std::size_t at = PlaceInRun(n);
    const Kids& k = *r.owner->kids;
    if (step > 0) {
        if (at + 1 < r.items.size()) return r.items[at + 1];
        return r.index + 1 < k.runs.size() ? k.runs[r.index + 1]->items.front() : nullptr;
    }
    if (at > 0) return r.items[at - 1];
    return r.index > 0 ? k.runs[r.index - 1]->items.back() : nullptr;
}

// Puts the node in among the parent's children at the row (at most the count).
void PutChild(Node* parent, std::size_t at, Node* n) {
    if (!parent->kids) parent->kids = std::make_unique<Kids>();
    Kids& k = *parent->kids;
    std::size_t ri = 0, place = 0;
    if (at >= k.size) {
        // At the end: after the last run's children, or in a run of its own.
        if (k.runs.empty() || k.runs.back()->items.size() >= kRunMax) k.Append(parent);
        ri = k.runs.size() - 1;
        place = k.runs[ri]->items.size();
    } else {
        // Before the child now there; those behind it keep their place as a hint.
        ri = RunOfRow(k, at, place);
    }
    Run* r = k.runs[ri].get();
    r->items.insert(r->items.begin() + static_cast<std::ptrdiff_t>(place), n);
    ++k.size;
    k.Grew(ri, 1);
    n->run = r;
    n->pos = static_cast<std::uint16_t>(place);
    if (r->items.size() > kRunMax) {
        // Cut in two: the back half becomes a run of its own.
        auto back = std::make_unique<Run>();
        back->owner = parent;
        const std::size_t half = r->items.size() / 2;
        back->items.reserve(kRunMax);
        back->items.assign(r->items.begin() + static_cast<std::ptrdiff_t>(half), r->items.end());
        r->items.resize(half);
        Renumber(*back, 0);
        k.runs.insert(k.runs.begin() + static_cast<std::ptrdiff_t>(ri) + 1, std::move(back));
        k.Renumber(ri + 1);
    }
}

// Takes the node out of its parent's children; the parent loses its list with its
// last child.
void TakeChild(Node* n) {
    Run* r = n->run;
    Node* parent = r->owner;
    Kids& k = *parent->kids;
    const std::size_t at = PlaceInRun(n);
    const std::size_t ri = r->index;
    r->items.erase(r->items.begin() + static_cast<std::ptrdiff_t>(at));
    --k.size;
    n->run = nullptr;
    if (k.size == 0) {
        parent->kids.reset();
        return;
    }
    if (r->items.empty()) {
        k.runs.erase(k.runs.begin() + static_cast<std::ptrdiff_t>(ri));
        k.Renumber(ri);
        return;
    }
    k.Grew(ri, -1);
    if (r->items.size() >= kRunMax / 4) {
        // A run that vehicles leave (a state item's, where new ones join the last run)
        // gives back the room it no longer uses, keeping some for those that come:
        // half again its size, so a run that gains and loses one by one is not
        // copied at each turn.
        const std::size_t size = r->items.size();
        if (size * 2 <= r->items.capacity()) {
            std::vector<Node*> kept;
            kept.reserve(size + size / 2);
            kept.assign(r->items.begin(), r->items.end());
            r->items.swap(kept);
        }
        return;
    }
    // A small run joins the neighbour in front of it, or the one behind, with room.
    if (ri > 0 && k.runs[ri - 1]->items.size() + r->items.size() <= kRunMax) {
        Run& front = *k.runs[ri - 1];
        const std::size_t from = front.items.size();
        front.items.insert(front.items.end(), r->items.begin(), r->items.end());
        Renumber(front, from);
        k.runs.erase(k.runs.begin() + static_cast<std::ptrdiff_t>(ri));
        k.Renumber(ri);
    } else if (ri + 1 < k.runs.size() && k.runs[ri + 1]->items.size() + r->items.size() <= kRunMax) {
        Run& back = *k.runs[ri + 1];
        back.items.insert(back.items.begin(), r->items.begin(), r->items.end());
        Renumber(back, 0);
        k.runs.erase(k.runs.begin() + static_cast<std::ptrdiff_t>(ri));
        k.Renumber(ri);
    }
}

// Takes every child out, in order.
std::vector<Node*> TakeChildren(Node* parent) {
    std::vector<Node*> all;
    all.reserve(parent->Count());
    parent->ForEachChild([&all](Node* c) { all.push_back(c); });
    for (Node* c : all) c->run = nullptr;
    parent->kids.reset();
    return all;
}

// Gives the parent the nodes, in order, as its children.
void SetChildren(Node* parent, const std::vector<Node*>& list) {
    parent->kids.reset();
    if (list.empty()) return;
    parent->kids = std::make_unique<Kids>();
    Kids& k = *parent->kids;
    for (std::size_t i = 0; i < list.size(); i += kRunMax) {
        auto r = std::make_unique<Run>();
        r->owner = parent;
        r->items.assign(list.begin() + static_cast<std::ptrdiff_t>(i),
                        list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), i + kRunMax)));
        Renumber(*r, 0);
        k.runs.push_back(std::move(r));
    }
    k.size = list.size();
    k.Renumber(0);
}

void DeleteTree(Node* n) {
    n->ForEachChild([](Node* c) { DeleteTree(c); });
    delete n;
}

// The items as the view sees them: one column, each index's internal pointer the
// node. Changes come through the members below, which tell the view.
class TreeModel : public QAbstractItemModel {
public:
    TreeModel() = default;
    ~TreeModel() override {
        m_root.ForEachChild([](Node* c) { DeleteTree(c); });
    }

    Node* Root() { return &m_root; }
    // Whether anything outside the model (a view) holds places among its rows.
    bool HoldsPlaces() const { return !persistentIndexList().isEmpty(); }
    // Changes go untold while no view shows the model (the view was given a blank
    // one and is given this one back, whole, when it shows again).
    bool quiet = false;
    Node* NodeOf(const QModelIndex& i) const {
        return i.isValid() ? static_cast<Node*>(i.internalPointer()) : const_cast<Node*>(&m_root);
    }
    QModelIndex IndexOf(const Node* n) const {
        if (n == nullptr || n == &m_root) return {};
        return createIndex(RowOf(n), 0, const_cast<Node*>(n));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
        const Node* p = NodeOf(parent);
        if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= p->Count()) return {};
        return createIndex(row, 0, p->Child(static_cast<std::size_t>(row)));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid()) return {};
        return IndexOf(NodeOf(child)->Parent());
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.column() > 0) return 0;
        return static_cast<int>(NodeOf(parent)->Count());
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override {
        return parent.column() <= 0 && NodeOf(parent)->Count() > 0;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        return ctrl::ToQ(NodeOf(index)->text);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // Puts the node in at the row (clamped to the end).
    void Insert(Node* parent, std::size_t at, Node* n) {
        at = std::min(at, parent->Count());
        if (quiet) {
            PutChild(parent, at, n);
            return;
        }
        const int row = static_cast<int>(at);
        beginInsertRows(IndexOf(parent), row, row);
        PutChild(parent, at, n);
        endInsertRows();
    }

    // Takes the node (with its children) out of its parent; the caller deletes it.
    void Remove(Node* n) {
        if (quiet) {
            TakeChild(n);
            return;
        }
        const int row = RowOf(n);
        beginRemoveRows(IndexOf(n->Parent()), row, row);
        TakeChild(n);
        endRemoveRows();
    }

    // Takes every child of the node out; the caller deletes them.
    std::vector<Node*> RemoveChildren(Node* parent) {
        if (parent->Count() == 0) return {};
        if (quiet) return TakeChildren(parent);
        if (parent == &m_root) {
            beginResetModel();
            std::vector<Node*> all = TakeChildren(parent);
            endResetModel();
            return all;
        }
        beginRemoveRows(IndexOf(parent), 0, static_cast<int>(parent->Count()) - 1);
        std::vector<Node*> all = TakeChildren(parent);
        endRemoveRows();
        return all;
    }

    // Orders the children; a stable sort. The view's remembered places (expanded
    // items, the one under the mouse) follow their items.
    void Sort(Node* parent, const std::function<bool(Node*, Node*)>& less) {
        if (parent->Count() < 2) return;
        if (quiet) {
            std::vector<Node*> list;
            list.reserve(parent->Count());
            parent->ForEachChild([&list](Node* c) { list.push_back(c); });
            std::stable_sort(list.begin(), list.end(), less);
            SetChildren(parent, list);
            return;
        }
        const QList<QPersistentModelIndex> parents{QPersistentModelIndex(IndexOf(parent))};
        emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
        std::vector<Node*> list;
        list.reserve(parent->Count());
        parent->ForEachChild([&list](Node* c) { list.push_back(c); });
        std::stable_sort(list.begin(), list.end(), less);
        SetChildren(parent, list);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) {
            Node* n = NodeOf(i);
            to.push_back(n->Parent() == parent ? createIndex(RowOf(n), 0, n) : i);
        }
        changePersistentIndexList(from, to);
        emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
    }

private:
    Node m_root;
};

// What a hidden view is given instead of the items: no rows, in the one column the
// items have (so the header keeps its section as it is).
class BlankModel : public QAbstractItemModel {
public:
    QModelIndex index(int, int, const QModelIndex& = QModelIndex()) const override { return {}; }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
};

class TreeView;

// The layout of an item's cell: state image, image, label.
struct ItemParts {
    QRect state;
    QRect icon;
    QRect label;
};

}  // namespace

struct CTreeCtrl::Impl {
    CTreeCtrl* owner = nullptr;
    TreeView* view = nullptr;
    TreeModel* model = nullptr;  // the view's, deleted with it
    // A hidden tree's changes (the state tree's moves while another page of the bar
    // shows) would each have the view renumber its rows and ask for a layout it does
    // not make: a hidden view holds a blank model instead and gets the items back,
    // with what it kept of them, before anything shows or measures them.
    BlankModel* blank = nullptr;  // deleted with the view
    bool followHidden = false;    // a hidden view is told of every change (as a reference)
    bool quietRefused = false;    // something held places among the rows: told until shown again
    struct BarState {
        int value = 0, minimum = 0, maximum = 0;
    };
    BarState vBar, hBar;           // the view's scroll bars when it let the items go
    HTREEITEM qtCurrent = nullptr;  // the view's own current item then
    ItemSlots items;  // by handle
    // The owners' words by slot (for items marked kHasOwnerWord); empty until one is set.
    SlotTable<DWORD> words;
    Node* caret = nullptr;
    Node* dropTarget = nullptr;
    CImageList* normal = nullptr;
    CImageList* stateList = nullptr;
    COLORREF bk = CLR_NONE;
    COLORREF fg = CLR_NONE;
    int itemHeight = 0;
    LRESULT paintAnswer = CDRF_DODEFAULT;  // what the pre-paint stage asked for
    // Label editing.
    std::unique_ptr<CEdit> edit;
    Node* editItem = nullptr;
    bool ending = false;
    HTREEITEM restartEdit = nullptr;

    Node* Item(HTREEITEM h) const { return h != nullptr ? items.Find(h) : nullptr; }
    // The item, or the invisible root for null and TVI_ROOT; null without a window.
    Node* ParentOrRoot(HTREEITEM h) const {
        if (model == nullptr) return nullptr;
        return (h == nullptr || h == TVI_ROOT) ? model->Root() : Item(h);
    }
    bool IsRoot(const Node* n) const { return n != nullptr && n->Parent() == nullptr; }
    static HTREEITEM H(const Node* n) { return n != nullptr ? n->handle : nullptr; }
    // The parent item, null for a top-level item.
    static Node* Up(const Node* n) {
        Node* p = n->Parent();
        return p != nullptr && p->Parent() != nullptr ? p : nullptr;
    }
    QModelIndex IndexOf(const Node* n) const { return model->IndexOf(n); }
    // Every parent is expanded: the item has a row in the view.
    static bool Shown(const Node* n) {
        for (const Node* p = Up(n); p != nullptr; p = Up(p))
            if (!p->Expanded()) return false;
        return true;
    }
    static Node* NextVisible(const Node* n);
    static Node* PrevVisible(const Node* n);
    static Node* Sibling(const Node* n, int step) { return ::Sibling(n, step); }
    DWORD Style() const { return owner->GetStyle(); }
    bool HasStateSlot() const { return stateList != nullptr || (Style() & TVS_CHECKBOXES); }
    QSize StateSize() const {
        const QSize s = itemview::ImageSize(stateList);
        return s.isValid() ? s : QSize(16, 16);
    }
    COLORREF Bk() const { return bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : bk; }
    COLORREF Fg() const { return fg == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : fg; }
    UINT StateOf(const Node* it) const;
    static int Depth(const Node* it) {
        int d = 0;
        for (const Node* p = Up(it); p != nullptr; p = Up(p)) ++d;
        return d;
    }
    ItemParts Layout(const Node* it, const QRect& cell) const;
    void SetExpanded(Node* it, bool expand);
    void ScrollTo(const Node* it, QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible);

    LRESULT Notify(NMHDR* nm, UINT code) { return itemview::Notify(owner, nm, code); }
    void FillItem(TVITEM& tv, const Node* it) const {
        tv.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        if (it == nullptr) return;
        tv.hItem = it->handle;
        tv.state = StateOf(it);
        tv.stateMask = 0xFFFF;
        tv.lParam = it->lParam;
        tv.iImage = it->image;
        tv.iSelectedImage = it->selImage;
    }
    bool SetCaret(Node* it, UINT action);
    bool DoExpand(Node* it, UINT code, bool byUser);
    void ToggleStateImage(Node* it);
    void Forget(Node* it);
    void Repaint();
    void SortItems(Node* parent, const std::function<bool(Node*, Node*)>& less);
    // Before a change of the rows: a hidden view lets the items go.
    void QuietIfHidden();
    // Before anything shows, lays out or measures rows: the view takes the items back.
    void Wake() const;
    bool BeginEdit(Node* it);
    void EndEdit(bool cancel);
    HTREEITEM HitTest(QPoint pt, UINT* flags) const;
    void DefaultMouse(UINT msg, WPARAM wParam, LPARAM lParam);
    void DefaultKey(UINT vk);
};

namespace {

class TreeDelegate : public QStyledItemDelegate {
public:
    explicit TreeDelegate(CTreeCtrl::Impl* d) : m_d(d) {}
    // The tree is gone; the view may still lay out until it is deleted.
    void Detach() { m_d = nullptr; }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CTreeCtrl::Impl* m_d;
};

class TreeView : public QTreeView {
public:
    explicit TreeView(CTreeCtrl::Impl* d) : m_d(d) {}
    QMouseEvent* pending = nullptr;
    QKeyEvent* pendingKey = nullptr;

    static Node* ItemAt(const QModelIndex& i) { return i.isValid() ? static_cast<Node*>(i.internalPointer()) : nullptr; }
    void BaseKey(QKeyEvent* e) { QTreeView::keyPressEvent(e); }
    // The window is gone; the widget waits for its deletion and shows nothing more.
    void Detach() { m_d = nullptr; }

protected:
    void mousePressEvent(QMouseEvent* e) override { Route(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Route(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Route(e); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() != Qt::NoButton) Route(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const UINT vk = itemview::KeyToVk(e->key());
        if (m_d == nullptr) return;
        if (vk == 0) {
            QTreeView::keyPressEvent(e);
            return;
        }
        pendingKey = e;
        DWORD lp = 1;
        if (e->isAutoRepeat()) lp |= 1u << 30;
        m_d->owner->SendMessage(WM_KEYDOWN, vk, static_cast<LPARAM>(static_cast<LONG>(lp)));
        pendingKey = nullptr;
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (m_d == nullptr || !itemview::PassMenuKeyRelease(m_d->owner, e)) QTreeView::keyReleaseEvent(e);
    }
    void paintEvent(QPaintEvent* e) override;
    // A view given a blank model while hidden takes the items back before it lays
    // them out for its new size or shows them.
    void showEvent(QShowEvent* e) override {
        if (m_d != nullptr) {
            m_d->quietRefused = false;
            m_d->Wake();
        }
        QTreeView::showEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        if (m_d != nullptr) m_d->Wake();
        QTreeView::resizeEvent(e);
    }
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    // Taken here in every case: an ignored event would go on to the tree view
    // and its parents as their own input.
    void Route(QMouseEvent* e) {
        if (m_d != nullptr) itemview::RouteMouse(m_d->owner, e, &pending);
    }
    CTreeCtrl::Impl* m_d;
};

// Answers a text into a TVITEM's buffer, cut without splitting a character.
void CopyText(const std::string& text, TVITEM& tv) {
    if (tv.pszText == nullptr || tv.cchTextMax <= 0) return;
    const std::size_t n = gbk::CutLength(text, static_cast<std::size_t>(tv.cchTextMax - 1));
    text.copy(tv.pszText, n);
    tv.pszText[n] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- Impl

UINT CTreeCtrl::Impl::StateOf(const Node* it) const {
    UINT s = it->state;
    if (it == caret) s |= TVIS_SELECTED;
    if (it == dropTarget) s |= TVIS_DROPHILITED;
    return s;
}

Node* CTreeCtrl::Impl::NextVisible(const Node* n) {
    if (n->Expanded() && n->Count() > 0) return n->FirstChild();
    for (const Node* at = n; at != nullptr && at->Parent() != nullptr; at = at->Parent()) {
        if (Node* next = Sibling(at, 1)) return next;
    }
    return nullptr;
}

Node* CTreeCtrl::Impl::PrevVisible(const Node* n) {
    Node* prev = Sibling(n, -1);
    if (prev == nullptr) return Up(n);
    while (prev->Expanded() && prev->Count() > 0) prev = prev->LastChild();
    return prev;
}

void CTreeCtrl::Impl::SetExpanded(Node* it, bool expand) {
    if (expand) it->state |= TVIS_EXPANDED;
    else it->state &= ~TVIS_EXPANDED;
    if (view == nullptr) return;
    // A view lays out and sizes its scroll bars for an expansion it can show: it
    // takes the items back first.
    Wake();
    view->setExpanded(IndexOf(it), expand);
}

void CTreeCtrl::Impl::ScrollTo(const Node* it, QAbstractItemView::ScrollHint hint) {
    if (view == nullptr || it == nullptr) return;
    Wake();
    view->scrollTo(IndexOf(it), hint);
}

namespace {

// The view and its header each make a selection model for every model they are
// given, and the view's replaces the header's: the ones left are no one's. They go
// later, as this may run while the view walks its children (when it shows).
void GiveModel(QTreeView* view, QAbstractItemModel* model) {
    QItemSelectionModel* old = view->selectionModel();
    view->setModel(model);
    if (old != nullptr) old->deleteLater();
    for (QItemSelectionModel* s : view->header()->findChildren<QItemSelectionModel*>(Qt::FindDirectChildrenOnly))
        if (s != view->selectionModel()) s->deleteLater();
}

}  // namespace

void CTreeCtrl::Impl::QuietIfHidden() {
    if (model == nullptr || model->quiet || view == nullptr || followHidden || quietRefused || view->isVisible()) return;
    auto keep = [](const QScrollBar* bar) { return BarState{bar->value(), bar->minimum(), bar->maximum()}; };
    vBar = keep(view->verticalScrollBar());
    hBar = keep(view->horizontalScrollBar());
    qtCurrent = H(TreeView::ItemAt(view->currentIndex()));
    // The mouse is not over a hidden view: the row it last hovered (which the view
    // keeps through a model change) is let go, as a leave does.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view->viewport(), &leave);
    GiveModel(view, blank);
    model->quiet = true;
    if (model->HoldsPlaces()) {
        // Something the view let go of still points into the rows, which untold
        // changes would leave stale: this view stays told until it shows again.
        Wake();
        quietRefused = true;
    }
}

void CTreeCtrl::Impl::Wake() const {
    if (model == nullptr || !model->quiet || view == nullptr) return;
    model->quiet = false;
    GiveModel(view, model);
    // What the view would have kept of the items had it been told of every change:
    // the expanded items (the flags follow the view's), its scroll bars (nothing lays
    // out a hidden view: they are as it left them) and its current item.
    std::vector<const Node*> parents{model->Root()};
    while (!parents.empty()) {
        const Node* p = parents.back();
        parents.pop_back();
        p->ForEachChild([&](Node* c) {
            if (c->Expanded()) view->setExpanded(IndexOf(c), true);
            if (c->Count() > 0) parents.push_back(c);
        });
    }
    auto restore = [](QScrollBar* bar, const BarState& b) {
        if (bar->minimum() != b.minimum || bar->maximum() != b.maximum) bar->setRange(b.minimum, b.maximum);
        if (bar->value() != b.value) bar->setValue(b.value);
    };
    restore(view->verticalScrollBar(), vBar);
    restore(view->horizontalScrollBar(), hBar);
    if (Node* current = Item(qtCurrent)) {
        // Put back, not moved to: the view does not scroll for it.
        const bool autoScroll = view->hasAutoScroll();
        view->setAutoScroll(false);
        view->selectionModel()->setCurrentIndex(IndexOf(current), QItemSelectionModel::NoUpdate);
        view->setAutoScroll(autoScroll);
    }
}

ItemParts CTreeCtrl::Impl::Layout(const Node* it, const QRect& cell) const {
    ItemParts p;
    int x = cell.left();
    const int h = cell.height();
    if (HasStateSlot()) {
        const QSize s = StateSize();
        p.state = QRect(x, cell.top() + (h - s.height()) / 2, s.width(), s.height());
        x += s.width();
    }
    if (normal != nullptr) {
        const QSize s = itemview::ImageSize(normal);
        p.icon = QRect(x, cell.top() + (h - s.height()) / 2, s.width(), s.height());
        x += s.width() + 1;
    }
    QFont f = view->font();
    if (it->state & TVIS_BOLD) f.setBold(true);
    const int w = QFontMetrics(f).horizontalAdvance(ctrl::ToQ(it->text)) + 4;
    p.label = QRect(x, cell.top(), w, h);
    return p;
}

void CTreeCtrl::Impl::Repaint() {
    if (view != nullptr) view->viewport()->update();
}

bool CTreeCtrl::Impl::SetCaret(Node* it, UINT action) {
    if (it == caret) return true;
    NMTREEVIEW nm{};
    nm.action = action;
    FillItem(nm.itemOld, caret);
    FillItem(nm.itemNew, it);
    const HWND self = owner->GetSafeHwnd();
    if (Notify(&nm.hdr, TVN_SELCHANGING) != 0) return false;
    if (!IsWindow(self) || (it != nullptr && Item(it->handle) != it)) return false;
    caret = it;
    ScrollTo(it);
    Repaint();
    NMTREEVIEW done{};
    done.action = action;
    done.itemOld = nm.itemOld;
    FillItem(done.itemNew, it);
    Notify(&done.hdr, TVN_SELCHANGED);
    return true;
}

bool CTreeCtrl::Impl::DoExpand(Node* it, UINT code, bool byUser) {
    if (it == nullptr) return false;
    UINT action = code & TVE_TOGGLE;
    if (action == TVE_TOGGLE) action = it->Expanded() ? TVE_COLLAPSE : TVE_EXPAND;
    if (action == 0) return false;
    const bool expand = action == TVE_EXPAND;
    if (it->Count() == 0) return false;
    if (it->Expanded() == expand) return true;
    // Programmatic expansion notifies until the item was expanded once.
    const bool notify = byUser || (expand && !(it->state & TVIS_EXPANDEDONCE));
    const HTREEITEM h = it->handle;
    if (notify) {
        NMTREEVIEW nm{};
        nm.action = action;
        FillItem(nm.itemNew, it);
        if (Notify(&nm.hdr, TVN_ITEMEXPANDING) != 0) return false;
        if (Item(h) != it) return false;
    }
    SetExpanded(it, expand);
    if (expand) it->state |= TVIS_EXPANDEDONCE;
    if (!expand && caret != nullptr && caret != it) {
        // A caret hidden by the collapse moves up to the collapsed item.
        for (Node* p = Up(caret); p != nullptr; p = Up(p)) {
            if (p == it) {
                SetCaret(it, TVC_UNKNOWN);
                break;
            }
        }
    }
    if (notify && Item(h) == it) {
        NMTREEVIEW nm{};
        nm.action = action;
        FillItem(nm.itemNew, it);
        Notify(&nm.hdr, TVN_ITEMEXPANDED);
    }
    return true;
}

void CTreeCtrl::Impl::ToggleStateImage(Node* it) {
    // Check boxes flip between unticked (1) and ticked (2); a state list of its
    // own is stepped through, wrapping back to 1.
    const UINT index = (it->state & TVIS_STATEIMAGEMASK) >> 12;
    UINT count = 2;
    if (stateList != nullptr) count = static_cast<UINT>(std::max(1, stateList->GetImageCount() - 1));
    const UINT next = index >= count ? 1 : index + 1;
    it->state = (it->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(next);
    Repaint();
}

void CTreeCtrl::Impl::Forget(Node* it) {
    it->ForEachChild([this](Node* c) { Forget(c); });
    NMTREEVIEW nm{};
    FillItem(nm.itemOld, it);
    nm.itemOld.state &= ~TVIS_SELECTED;
    Notify(&nm.hdr, TVN_DELETEITEM);
    items.Free(SlotOf(it->handle));
    if (caret == it) caret = nullptr;
    if (dropTarget == it) dropTarget = nullptr;
    if (editItem == it) editItem = nullptr;
}

void CTreeCtrl::Impl::SortItems(Node* parent, const std::function<bool(Node*, Node*)>& less) {
    QuietIfHidden();
    model->Sort(parent, less);
}

HTREEITEM CTreeCtrl::Impl::HitTest(QPoint pt, UINT* flags) const {
    Wake();
    UINT f = 0;
    HTREEITEM found = nullptr;
    const QRect client = view->viewport()->rect();
    if (pt.y() < 0) f |= TVHT_ABOVE;
    if (pt.y() >= client.height()) f |= TVHT_BELOW;
    if (pt.x() < 0) f |= TVHT_TOLEFT;
    if (pt.x() >= client.width()) f |= TVHT_TORIGHT;
    if (f == 0) {
        const QModelIndex idx = view->indexAt(pt);
        Node* it = TreeView::ItemAt(idx);
        if (it == nullptr) {
            f = TVHT_NOWHERE;
        } else {
            found = it->handle;
            const QRect cell = view->visualRect(idx);
            const ItemParts parts = Layout(it, cell);
            if (pt.x() < cell.left()) {
                const bool button = (Style() & TVS_HASBUTTONS) && it->Count() > 0 &&
                                    pt.x() >= cell.left() - view->indentation();
                f = button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
            } else if (parts.state.isValid() && pt.x() <= parts.state.right()) {
                f = ((it->state & TVIS_STATEIMAGEMASK) != 0) ? TVHT_ONITEMSTATEICON : TVHT_ONITEMINDENT;
            } else if (parts.icon.isValid() && pt.x() <= parts.icon.right() + 1) {
                f = TVHT_ONITEMICON;
            } else if (pt.x() <= parts.label.right()) {
                f = TVHT_ONITEMLABEL;
            } else {
                f = TVHT_ONITEMRIGHT;
            }
        }
    }
    if (flags != nullptr) *flags = f;
    return found;
}

void CTreeCtrl::Impl::DefaultMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
    const QPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const HWND self = owner->GetSafeHwnd();
    UINT flags = 0;
    Node* it = Item(HitTest(pt, &flags));
    const HTREEITEM h = it != nullptr ? it->handle : nullptr;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (editItem != nullptr) EndEdit(false);
        if (!IsWindow(self)) return;
        if (msg == WM_LBUTTONDOWN || (flags & TVHT_ONITEMSTATEICON)) {
            view->setFocus(Qt::MouseFocusReason);
            if (it != nullptr && (flags & TVHT_ONITEMBUTTON)) {
                DoExpand(it, TVE_TOGGLE, true);
                return;
            }
            if (it != nullptr && (flags & TVHT_ONITEMSTATEICON)) {
                NMHDR nm{};
                const LRESULT r = Notify(&nm, NM_CLICK);
                if (r == 0 && (Style() & TVS_CHECKBOXES) && Item(h) == it) ToggleStateImage(it);
                return;
            }
            const UINT hitsItem = TVHT_ONITEM | ((Style() & TVS_FULLROWSELECT) ? TVHT_ONITEMRIGHT : 0);
            if (it != nullptr && (flags & hitsItem)) SetCaret(it, TVC_BYMOUSE);
            if (!IsWindow(self)) return;
            NMHDR nm{};
            Notify(&nm, NM_CLICK);
            return;
        }
        NMHDR nm{};
        const LRESULT r = Notify(&nm, NM_DBLCLK);
        if (r == 0 && IsWindow(self) && Item(h) == it && it != nullptr && (flags & TVHT_ONITEM))
            DoExpand(it, TVE_TOGGLE, true);
        return;
    }
    case WM_RBUTTONDOWN: {
        NMHDR nm{};
        if (Notify(&nm, NM_RCLICK) == 0 && IsWindow(self)) {
            const QPoint g = view->viewport()->mapToGlobal(pt);
            owner->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(self), MAKELPARAM(g.x(), g.y()));
        }
        return;
    }
    default: (void)wParam; return;
    }
}

void CTreeCtrl::Impl::DefaultKey(UINT vk) {
    const HWND self = owner->GetSafeHwnd();
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    Notify(&kd.hdr, TVN_KEYDOWN);
    if (!IsWindow(self)) return;
    Node* cur = caret;
    Node* first = model->Root()->FirstChild();
    auto step = [&](int n) -> Node* {
        if (cur == nullptr || !Shown(cur)) return first;
        Node* at = cur;
        for (int k = 0; k < std::abs(n); ++k) {
            Node* next = n > 0 ? NextVisible(at) : PrevVisible(at);
            if (next == nullptr) break;
            at = next;
        }
        return at;
    };
    const int page = std::max(1, static_cast<int>(owner->GetVisibleCount()) - 1);
    switch (vk) {
    case VK_UP: SetCaret(step(-1), TVC_BYKEYBOARD); break;
    case VK_DOWN: SetCaret(step(1), TVC_BYKEYBOARD); break;
    case VK_PRIOR: SetCaret(step(-page), TVC_BYKEYBOARD); break;
    case VK_NEXT: SetCaret(step(page), TVC_BYKEYBOARD); break;
    case VK_HOME: SetCaret(first, TVC_BYKEYBOARD); break;
    case VK_END: SetCaret(Item(owner->GetLastVisibleItem()), TVC_BYKEYBOARD); break;
    case VK_LEFT:
        if (cur == nullptr) break;
        if (cur->Expanded()) DoExpand(cur, TVE_COLLAPSE, true);
        else if (Up(cur) != nullptr) SetCaret(Up(cur), TVC_BYKEYBOARD);
        break;
    case VK_RIGHT:
        if (cur == nullptr || cur->Count() == 0) break;
        if (!cur->Expanded()) DoExpand(cur, TVE_EXPAND, true);
        else SetCaret(cur->FirstChild(), TVC_BYKEYBOARD);
        break;
    case VK_ADD:
        if (cur != nullptr) DoExpand(cur, TVE_EXPAND, true);
        break;
    case VK_SUBTRACT:
        if (cur != nullptr) DoExpand(cur, TVE_COLLAPSE, true);
        break;
    case VK_SPACE:
        if (cur != nullptr && (Style() & TVS_CHECKBOXES) && (cur->state & TVIS_STATEIMAGEMASK) != 0)
            ToggleStateImage(cur);
        break;
    case VK_F1 + 1:  // F2
        if (cur != nullptr && (Style() & TVS_EDITLABELS)) owner->EditLabel(cur->handle);
        break;
    default:
        if (view->pendingKey != nullptr) view->BaseKey(view->pendingKey);
        break;
    }
}

bool CTreeCtrl::Impl::BeginEdit(Node* it) {
    if (edit) EndEdit(false);
    if (Item(it->handle) != it) return false;
    ScrollTo(it);
    const QRect cell = view->visualRect(IndexOf(it));
    const ItemParts parts = Layout(it, cell);
    QRect r = parts.label.adjusted(-1, -1, 40, 1);
    r.setRight(std::min(r.right(), std::max(parts.label.right(), view->viewport()->width() - 1)));
    // The edit's coordinates are the tree's client coordinates: the viewport's.
    const QPoint off = view->viewport()->pos() - QPoint(view->frameWidth(), view->frameWidth());
    r.translate(off);
    auto e = std::make_unique<CEdit>();
    if (!e->Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                   owner, 1)) {
        CLog::LogString(0, "CTreeCtrl::EditLabel the edit could not be made");
        return false;
    }
    e->SetWindowText(it->text.c_str());
    edit = std::move(e);
    editItem = it;
    NMTVDISPINFO di{};
    FillItem(di.item, it);
    di.item.mask |= TVIF_TEXT;
    std::string buf = it->text;
    di.item.pszText = buf.data();
    di.item.cchTextMax = static_cast<int>(buf.size()) + 1;
    const HWND self = owner->GetSafeHwnd();
    if (Notify(&di.hdr, TVN_BEGINLABELEDIT) != 0 || !IsWindow(self) || editItem != it) {
        if (edit) {
            edit->DestroyWindow();
            edit.reset();
        }
        editItem = nullptr;
        return false;
    }
    QWidget* w = WidgetOf(edit.get());
    auto* line = qobject_cast<QLineEdit*>(w);
    itemview::EndLabelEditOnKeysAndFocus(this, owner->GetSafeHwnd(), w);
    edit->ShowWindow(SW_SHOW);
    if (line != nullptr) {
        line->selectAll();
        line->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void CTreeCtrl::Impl::EndEdit(bool cancel) {
    if (!edit || ending) return;
    ending = true;
    const HWND self = owner->GetSafeHwnd();
    Node* it = editItem;
    std::string text = edit->GetWindowText();
    if (it != nullptr && Item(it->handle) == it) {
        NMTVDISPINFO di{};
        FillItem(di.item, it);
        di.item.mask |= TVIF_TEXT;
        std::string buf = text;
        buf.push_back('\0');
        di.item.pszText = cancel ? nullptr : buf.data();
        di.item.cchTextMax = cancel ? 0 : static_cast<int>(buf.size());
        const LRESULT r = Notify(&di.hdr, TVN_ENDLABELEDIT);
        if (IsWindow(self) && !cancel && r != 0 && Item(it->handle) == it) owner->SetItemText(it->handle, text.c_str());
    }
    if (!IsWindow(self)) return;
    if (edit) {
        edit->DestroyWindow();
        edit.reset();
    }
    editItem = nullptr;
    ending = false;
    view->setFocus(Qt::OtherFocusReason);
    const HTREEITEM again = restartEdit;
    restartEdit = nullptr;
    if (again != nullptr) owner->EditLabel(again);
}

// ---------------------------------------------------------------- painting

QSize TreeDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(1, m_d != nullptr ? m_d->itemHeight : 16);
}

void TreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (m_d == nullptr || m_d->view == nullptr) return;
    const Node* it = TreeView::ItemAt(index);
    if (it == nullptr) return;
    const DWORD style = m_d->Style();
    const bool focused = m_d->view->hasFocus() || (m_d->edit && WidgetOf(m_d->edit.get()) &&
                                                   WidgetOf(m_d->edit.get())->hasFocus());
    const bool selected = (it == m_d->caret && (focused || (style & TVS_SHOWSELALWAYS))) ||
                          it == m_d->dropTarget || (it->state & TVIS_SELECTED);
    COLORREF text = m_d->Fg();
    COLORREF back = m_d->Bk();
    if (selected) {
        const bool active = focused || it == m_d->dropTarget;
        text = GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        back = GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
    const QRect cell = option.rect;
    const QRect row(cell.left(), cell.top(), std::max(cell.width(), m_d->view->viewport()->width() - cell.left()),
                    cell.height());
    LRESULT answer = CDRF_DODEFAULT;
    const HWND self = m_d->owner->GetSafeHwnd();
    if (m_d->paintAnswer & CDRF_NOTIFYITEMDRAW) {
        NMTVCUSTOMDRAW cd{};
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.rc = RECT{0, cell.top(), m_d->view->viewport()->width(), cell.bottom() + 1};
        cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(it->handle);
        cd.nmcd.uItemState = (it == m_d->caret ? CDIS_SELECTED : 0) | (it == m_d->caret && focused ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = it->lParam;
        cd.clrText = text;
        cd.clrTextBk = back;
        cd.iLevel = m_d->Depth(it);
        answer = m_d->Notify(&cd.nmcd.hdr, NM_CUSTOMDRAW);
        if (!IsWindow(self) || (answer & CDRF_SKIPDEFAULT)) return;
        text = cd.clrText;
        back = cd.clrTextBk;
    }
    const ItemParts parts = m_d->Layout(it, cell);
    // The label's background, or the row's with full-row selection.
    const QRect backRect = (style & TVS_FULLROWSELECT) ? QRect(parts.label.left(), row.top(),
                                                               row.right() - parts.label.left() + 1, row.height())
                                                       : parts.label;
    if (back != CLR_NONE && back != m_d->Bk()) painter->fillRect(backRect, gdi::ToQColor(back));
    const UINT stateIndex = (it->state & TVIS_STATEIMAGEMASK) >> 12;
    if (parts.state.isValid() && stateIndex > 0) {
        if (m_d->stateList != nullptr) {
            const QImage img = itemview::ImageOf(m_d->stateList, static_cast<int>(stateIndex));
            if (!img.isNull()) painter->drawImage(parts.state.topLeft(), img);
        } else {
            QStyleOptionButton box;
            box.rect = QRect(parts.state.left() + 1, parts.state.top() + 1, 13, 13);
            box.state = QStyle::State_Enabled | (stateIndex == 2   ? QStyle::State_On
                                                 : stateIndex == 3 ? QStyle::State_NoChange
                                                                   : QStyle::State_Off);
            box.palette = m_d->view->palette();
            m_d->view->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_d->view);
        }
    }
    if (parts.icon.isValid()) {
        const QImage img = itemview::ImageOf(m_d->normal, selected ? it->selImage : it->image);
        if (!img.isNull()) painter->drawImage(parts.icon.topLeft(), img);
    }
    QFont f = m_d->view->font();
    if (it->state & TVIS_BOLD) f.setBold(true);
    painter->setFont(f);
    painter->setPen(gdi::ToQColor(text));
    painter->drawText(parts.label.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      ctrl::ToQ(it->text));
    if (it == m_d->caret && focused && !m_d->edit) {
        QPen pen(gdi::ToQColor(text), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(backRect.adjusted(0, 0, -1, -1));
    }
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        NMTVCUSTOMDRAW cd{};
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        cd.nmcd.rc = RECT{0, cell.top(), m_d->view->viewport()->width(), cell.bottom() + 1};
        cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(it->handle);
        cd.nmcd.lItemlParam = it->lParam;
        cd.iLevel = m_d->Depth(it);
        m_d->Notify(&cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

void TreeView::paintEvent(QPaintEvent* e) {
    if (m_d == nullptr || !m_d->owner->GetSafeHwnd()) return;
    const HWND self = m_d->owner->GetSafeHwnd();
    {
        QPainter bg(viewport());
        bg.fillRect(e->rect(), gdi::ToQColor(m_d->Bk()));
    }
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.rc = RECT{0, 0, viewport()->width(), viewport()->height()};
    m_d->paintAnswer = m_d->Notify(&cd.nmcd.hdr, NM_CUSTOMDRAW);
    if (!IsWindow(self) || (m_d->paintAnswer & CDRF_SKIPDEFAULT)) return;
    QTreeView::paintEvent(e);
    if ((m_d->paintAnswer & CDRF_NOTIFYPOSTPAINT) && IsWindow(self)) {
        NMTVCUSTOMDRAW post{};
        post.nmcd.dwDrawStage = CDDS_POSTPAINT;
        post.nmcd.rc = cd.nmcd.rc;
        m_d->Notify(&post.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

void TreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    // The classic look: dotted lines (TVS_HASLINES) and boxed plus and minus
    // buttons (TVS_HASBUTTONS), one indent per level.
    const Node* it = ItemAt(index);
    if (it == nullptr || m_d == nullptr) return;
    const DWORD style = m_d->Style();
    const int indent = indentation();
    const int mid = rect.top() + rect.height() / 2;
    const QColor lineColor(128, 128, 128);
    QPen dotted(lineColor, 1, Qt::CustomDashLine);
    dotted.setDashPattern({1, 1});
    auto vline = [&](int x, int y1, int y2) {
        painter->setPen(dotted);
        painter->drawLine(x, y1, x, y2);
    };
    // The column of each level, from the item's own outwards.
    int x = rect.right() + 1 - indent;
    const Node* level = it;
    bool own = true;
    while (x >= rect.left() - 1 && level != nullptr && level->Parent() != nullptr) {
        const int cx = x + indent / 2;
        const Node* parent = level->Parent();
        const int pos = own ? index.row() : RowOf(level);
        const bool hasNext = static_cast<std::size_t>(pos) + 1 < parent->Count();
        if (style & TVS_HASLINES) {
            if (own) {
                const bool hasAbove = parent->Parent() != nullptr || pos > 0;
                vline(cx, hasAbove ? rect.top() : mid, hasNext ? rect.bottom() : mid);
                painter->drawLine(cx, mid, x + indent - 2, mid);
            } else if (hasNext) {
                vline(cx, rect.top(), rect.bottom());
            }
        }
        if (own && (style & TVS_HASBUTTONS) && it->Count() > 0) {
            const QRect box(cx - 4, mid - 4, 8, 8);
            painter->fillRect(box, gdi::ToQColor(m_d->Bk()));
            painter->setPen(lineColor);
            painter->drawRect(box);
            painter->setPen(Qt::black);
            painter->drawLine(cx - 2, mid, cx + 2, mid);
            if (!it->Expanded()) painter->drawLine(cx, mid - 2, cx, mid + 2);
        }
        own = false;
        level = parent;
        x -= indent;
    }
}

// ---------------------------------------------------------------- CTreeCtrl

CTreeCtrl::CTreeCtrl() : m_pTree(std::make_unique<Impl>()) { m_pTree->owner = this; }

CTreeCtrl::~CTreeCtrl() {
    if (m_hWnd) DestroyWindow();
}

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateEx(0, "SysTreeView32", "", dwStyle, rect, pParentWnd, nID, nullptr);
}

BOOL CTreeCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateEx(dwExStyle, "SysTreeView32", "", dwStyle, rect, pParentWnd, nID, nullptr);
}

BOOL CTreeCtrl::CreateEx(DWORD dwExStyle, LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID, LPVOID) {
    Impl* d = m_pTree.get();
    auto* view = new TreeView(d);
    d->view = view;
    d->items.Clear();
    d->words.clear();
    d->caret = d->dropTarget = nullptr;
    // The model goes with the view, which may outlive the window a little.
    auto* model = new TreeModel;
    model->setParent(view);
    view->setModel(model);
    d->model = model;
    d->blank = new BlankModel;
    d->blank->setParent(view);
    view->setHeaderHidden(true);
    view->header()->setStretchLastSection(true);
    auto* delegate = new TreeDelegate(d);
    delegate->setParent(view);
    view->setItemDelegate(delegate);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setUniformRowHeights(true);
    view->setIndentation(19);
    view->setItemsExpandable(false);
    view->setExpandsOnDoubleClick(false);
    view->setRootIsDecorated((dwStyle & TVS_LINESATROOT) != 0);
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy((dwStyle & TVS_NOSCROLL) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    itemview::ApplyFrame(view, dwStyle, dwExStyle);
    // The frame fills what its viewport and scroll bar leave (its border): a tree that
    // is drawn again does not make the window beneath it paint too.
    view->setAutoFillBackground(true);
    d->itemHeight = std::max(16, QFontMetrics(view->font()).height() + 2);
    if (!CreateOverNativeWidget(view, dwExStyle, lpszWindowName, dwStyle, rect, pParentWnd, nID)) {
        d->view = nullptr;
        d->model = nullptr;
        d->blank = nullptr;
        return FALSE;
    }
    return TRUE;
}

LRESULT CTreeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Impl* d = m_pTree.get();
    if (d->view == nullptr) return CWnd::DefWindowProc(message, wParam, lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: d->DefaultMouse(message, wParam, lParam); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEMOVE: return 0;  // the right click's menu request comes from the press
    case WM_KEYDOWN:
        if (itemview::IsContextMenuKey(wParam)) return CWnd::DefWindowProc(message, wParam, lParam);
        d->DefaultKey(static_cast<UINT>(wParam));
        return 0;
    case WM_SETREDRAW:
        // Only the rows stop and start drawing: the viewport paints its own background,
        // so drawing them again repaints neither the frame nor the window beneath it.
        d->view->viewport()->setUpdatesEnabled(wParam != 0);
        return 0;
    case WM_VSCROLL: {
        QScrollBar* bar = d->view->verticalScrollBar();
        const int v = bar->value();
        switch (LOWORD(wParam)) {
        case SB_LINEUP: bar->setValue(v - 1); break;
        case SB_LINEDOWN: bar->setValue(v + 1); break;
        case SB_PAGEUP: bar->setValue(v - bar->pageStep()); break;
        case SB_PAGEDOWN: bar->setValue(v + bar->pageStep()); break;
        case SB_TOP: bar->setValue(bar->minimum()); break;
        case SB_BOTTOM: bar->setValue(bar->maximum()); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: bar->setValue(HIWORD(wParam)); break;
        default: break;
        }
        return 0;
    }
    case WM_STYLECHANGED: {
        if (static_cast<int>(wParam) != GWL_STYLE) return 0;
        const auto* ss = reinterpret_cast<const STYLESTRUCT*>(lParam);
        const DWORD changed = ss->styleOld ^ ss->styleNew;
        d->view->setRootIsDecorated((ss->styleNew & TVS_LINESATROOT) != 0);
        if ((changed & TVS_CHECKBOXES) && d->stateList == nullptr) {
            // Turning check boxes on gives every item an empty box; off takes them away.
            const UINT image = (ss->styleNew & TVS_CHECKBOXES) ? INDEXTOSTATEIMAGEMASK(1) : 0;
            d->items.ForEach([image](Node* it) { it->state = (it->state & ~TVIS_STATEIMAGEMASK) | image; });
        }
        d->view->viewport()->update();
        return 0;
    }
    case TVM_INSERTITEM: return reinterpret_cast<LRESULT>(InsertItem(reinterpret_cast<LPTVINSERTSTRUCT>(lParam)));
    case TVM_DELETEITEM: return DeleteItem(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND: return Expand(reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam));
    case TVM_GETCOUNT: return GetCount();
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(GetNextItem(reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam)));
    case TVM_SELECTITEM: return Select(reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam));
    case TVM_GETITEM: return GetItem(reinterpret_cast<TVITEM*>(lParam));
    case TVM_SETITEM: return SetItem(reinterpret_cast<TVITEM*>(lParam));
    case TVM_HITTEST: return reinterpret_cast<LRESULT>(HitTest(reinterpret_cast<TVHITTESTINFO*>(lParam)));
    case TVM_ENSUREVISIBLE: return EnsureVisible(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SORTCHILDREN: return SortChildren(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMSTATE:
        return static_cast<LRESULT>(GetItemState(reinterpret_cast<HTREEITEM>(wParam), static_cast<UINT>(lParam)));
    case TVM_EDITLABEL: return reinterpret_cast<LRESULT>(EditLabel(reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_ENDEDITLABELNOW: return EndEditLabelNow(static_cast<BOOL>(wParam));
    case WM_DESTROY:
        if (d->edit) {
            d->edit->DestroyWindow();
            d->edit.reset();
        }
        d->editItem = nullptr;
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_NCDESTROY: {
        const LRESULT r = CWnd::DefWindowProc(message, wParam, lParam);
        d->items.Clear();
        d->words.clear();
        d->caret = d->dropTarget = nullptr;
        if (auto* delegate = dynamic_cast<TreeDelegate*>(d->view->itemDelegate())) delegate->Detach();
        d->view->Detach();
        d->view = nullptr;
        d->model = nullptr;
        d->blank = nullptr;
        return r;
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---------------------------------------------------------------- items

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT p) {
    Impl* d = m_pTree.get();
    if (d->view == nullptr || p == nullptr) return nullptr;
    Node* parent = d->ParentOrRoot(p->hParent);
    if (parent == nullptr) {
        CLog::LogString(0, "CTreeCtrl::InsertItem unknown parent item");
        return nullptr;
    }
    const TVITEM& tv = p->item;
    const std::uintptr_t serial = g_nextSerial.fetch_add(1);
    const std::ptrdiff_t slot = serial <= kLastSerial ? d->items.Take() : -1;
    if (slot < 0) {
        CLog::LogString(0, "CTreeCtrl::InsertItem no handle left");
        return nullptr;
    }
    auto* it = new Node;
    it->handle = reinterpret_cast<HTREEITEM>((serial << kSlotBits) | static_cast<std::uintptr_t>(slot));
    it->text = (tv.mask & TVIF_TEXT) && tv.pszText != nullptr ? tv.pszText : "";
    if (tv.mask & TVIF_IMAGE) it->image = tv.iImage;
    if (tv.mask & TVIF_SELECTEDIMAGE) it->selImage = tv.iSelectedImage;
    if (tv.mask & TVIF_PARAM) it->lParam = tv.lParam;
    if ((GetStyle() & TVS_CHECKBOXES) && d->stateList == nullptr) it->state = INDEXTOSTATEIMAGEMASK(1);
    if (tv.mask & TVIF_STATE) {
        const UINT keep = tv.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
        it->state = (it->state & ~keep) | (tv.state & keep);
    }
    const std::size_t count = parent->Count();
    std::size_t at = count;
    if (p->hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (p->hInsertAfter == TVI_SORT) {
        // After the children it equals or follows: the first it goes before.
        at = 0;
        bool placed = false;
        parent->ForEachChild([&](Node* c) {
            if (placed || gbk::CompareNoCase(c->text.view(), it->text.view()) > 0) placed = true;
            else ++at;
        });
    } else if (p->hInsertAfter != TVI_LAST && p->hInsertAfter != nullptr) {
        // After an item of another parent, or of none: at the end.
        const Node* after = d->Item(p->hInsertAfter);
        if (after != nullptr && after->Parent() == parent) at = static_cast<std::size_t>(RowOf(after)) + 1;
    }
    d->QuietIfHidden();
    d->model->Insert(parent, at, it);
    d->items.Put(static_cast<std::size_t>(slot), it);
    if ((tv.mask & TVIF_STATE) && (tv.stateMask & TVIS_EXPANDED) && (tv.state & TVIS_EXPANDED)) d->SetExpanded(it, true);
    return it->handle;
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    TVINSERTSTRUCT tis{};
    tis.hParent = hParent;
    tis.hInsertAfter = hInsertAfter;
    tis.item.mask = nMask;
    tis.item.pszText = const_cast<LPTSTR>(lpszItem);
    tis.item.iImage = nImage;
    tis.item.iSelectedImage = nSelectedImage;
    tis.item.state = nState;
    tis.item.stateMask = nStateMask;
    tis.item.lParam = lParam;
    return InsertItem(&tis);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                      hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    Impl* d = m_pTree.get();
    if (d->view == nullptr) return FALSE;
    if (hItem == TVI_ROOT || hItem == nullptr) return DeleteAllItems();
    Node* it = d->Item(hItem);
    if (it == nullptr) return FALSE;
    for (const Node* e = d->editItem; e != nullptr; e = Impl::Up(e)) {
        if (e == it) {
            d->EndEdit(true);
            break;
        }
    }
    // The handler of the end of the edit may have deleted it already.
    if (d->Item(hItem) != it) return TRUE;
    // A caret inside what goes moves to a neighbour, as the original's did.
    bool caretGoes = false;
    for (const Node* c = d->caret; c != nullptr; c = Impl::Up(c)) caretGoes = caretGoes || c == it;
    Node* next = nullptr;
    if (caretGoes) {
        next = Impl::Sibling(it, 1);
        if (next == nullptr) next = Impl::Sibling(it, -1);
        if (next == nullptr) next = Impl::Up(it);
    }
    d->Forget(it);
    if (d->model == nullptr) return TRUE;  // a handler of the notices destroyed the tree
    d->QuietIfHidden();
    d->model->Remove(it);
    DeleteTree(it);
    if (caretGoes && next != nullptr && d->Item(next->handle) == next) d->SetCaret(next, TVC_UNKNOWN);
    d->Repaint();
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    Impl* d = m_pTree.get();
    if (d->view == nullptr) return FALSE;
    if (d->editItem != nullptr) d->EndEdit(true);
    Node* root = d->model->Root();
    root->ForEachChild([d](Node* c) { d->Forget(c); });
    if (d->model == nullptr) return TRUE;
    // Emptying an empty tree changes nothing the view shows: it keeps its model (a
    // frame clears its trees before they are first shown).
    if (root->Count() > 0) d->QuietIfHidden();
    for (Node* n : d->model->RemoveChildren(root)) DeleteTree(n);
    d->items.Clear();
    d->words.clear();
    d->caret = d->dropTarget = nullptr;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(m_pTree->items.Size()); }

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    switch (nCode) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(hItem);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(hItem);
    case TVGN_PARENT: return GetParentItem(hItem);
    case TVGN_CHILD: return GetChildItem(hItem);
    case TVGN_FIRSTVISIBLE: return GetFirstVisibleItem();
    case TVGN_NEXTVISIBLE: return GetNextVisibleItem(hItem);
    case TVGN_PREVIOUSVISIBLE: return GetPrevVisibleItem(hItem);
    case TVGN_DROPHILITE: return GetDropHilightItem();
    case TVGN_CARET: return GetSelectedItem();
    case TVGN_LASTVISIBLE: return GetLastVisibleItem();
    default: return nullptr;
    }
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    const Node* p = m_pTree->ParentOrRoot(hItem);
    return p != nullptr ? Impl::H(p->FirstChild()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    const Node* it = m_pTree->Item(hItem);
    return it != nullptr ? Impl::H(Impl::Sibling(it, 1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    const Node* it = m_pTree->Item(hItem);
    return it != nullptr ? Impl::H(Impl::Sibling(it, -1)) : nullptr;
}

UINT CTreeCtrl::GetChildCount(HTREEITEM hItem) const {
    const Node* p = m_pTree->ParentOrRoot(hItem);
    return p != nullptr ? static_cast<UINT>(p->Count()) : 0;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    const Node* it = m_pTree->Item(hItem);
    return it != nullptr ? Impl::H(Impl::Up(it)) : nullptr;
}

HTREEITEM CTreeCtrl::GetRootItem() const { return GetChildItem(TVI_ROOT); }

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    const Impl* d = m_pTree.get();
    if (d->view == nullptr) return nullptr;
    d->Wake();
    const QModelIndex idx = d->view->indexAt(QPoint(1, 1));
    return idx.isValid() ? Impl::H(TreeView::ItemAt(idx)) : GetRootItem();
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const {
    const Node* it = m_pTree->Item(hItem);
    if (it == nullptr || !Impl::Shown(it)) return nullptr;
    return Impl::H(Impl::NextVisible(it));
}

HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const {
    const Node* it = m_pTree->Item(hItem);
    if (it == nullptr || !Impl::Shown(it)) return nullptr;
    return Impl::H(Impl::PrevVisible(it));
}

HTREEITEM CTreeCtrl::GetLastVisibleItem() const {
    const Node* root = m_pTree->ParentOrRoot(TVI_ROOT);
    if (root == nullptr || root->Count() == 0) return nullptr;
    const Node* last = root->LastChild();
    while (last->Expanded() && last->Count() > 0) last = last->LastChild();
    return last->handle;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const { return Impl::H(m_pTree->caret); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return Impl::H(m_pTree->dropTarget); }

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    Node* it = m_pTree->Item(hItem);
    return it != nullptr && it->Count() > 0;
}

BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) {
    switch (nCode) {
    case TVGN_CARET: return SelectItem(hItem);
    case TVGN_DROPHILITE: return SelectDropTarget(hItem);
    case TVGN_FIRSTVISIBLE: return SelectSetFirstVisible(hItem);
    default: return FALSE;
    }
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    Impl* d = m_pTree.get();
    if (d->view == nullptr) return FALSE;
    Node* it = d->Item(hItem);
    if (hItem != nullptr && it == nullptr) return FALSE;
    if (it != nullptr) {
        // The caret is always visible: its parents open.
        for (Node* p = Impl::Up(it); p != nullptr; p = Impl::Up(p))
            if (!p->Expanded()) d->DoExpand(p, TVE_EXPAND, false);
    }
    return d->SetCaret(it, TVC_UNKNOWN);
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) {
    Impl* d = m_pTree.get();
    Node* it = d->Item(hItem);
    if (hItem != nullptr && it == nullptr) return FALSE;
    d->dropTarget = it;
    d->Repaint();
    return TRUE;
}

BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) {
    Impl* d = m_pTree.get();
    Node* it = d->Item(hItem);
    if (it == nullptr) return FALSE;
    d->ScrollTo(it, QAbstractItemView::PositionAtTop);
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    Impl* d = m_pTree.get();
    Node* it = d->Item(hItem);
    if (it == nullptr) return FALSE;
    const BOOL ok = d->DoExpand(it, nCode, false);
    if (ok && (nCode & TVE_COLLAPSERESET) && !it->Expanded()) {
        it->ForEachChild([d](Node* c) { d->Forget(c); });
        if (d->model == nullptr) return ok;
        d->QuietIfHidden();
        for (Node* c : d->model->RemoveChildren(it)) DeleteTree(c);
        it->state &= ~TVIS_EXPANDEDONCE;
    }
    return ok;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    Impl* d = m_pTree.get();
    Node* it = d->Item(hItem);
    if (it == nullptr) return FALSE;
    for (Node* p = Impl::Up(it); p != nullptr; p = Impl::Up(p))
        if (!p->Expanded()) d->DoExpand(p, TVE_EXPAND, false);
    d->ScrollTo(it);
    return TRUE;
}

std::string CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    Node* it = m_pTree->Item(hItem);
    return it != nullptr ? it->text.str() : std::string();
}

std::string_view CTreeCtrl::GetItemTextView(HTREEITEM hItem) const {
    Node* it = m_pTree->Item(hItem);
    return it != nullptr ? it->text.view() : std::string_view("", 0);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    Node* it = m_pTree->Item(hItem);
    if (it == nullptr) return FALSE;
    it->text = lpszItem != nullptr ? lpszItem : "";
    m_pTree->Repaint();
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    Node* it = m_pTree->Item(hItem);
    if (it == nullptr) return FALSE;
    nImage = it->image;
    nSelectedImage = it->selImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    Node* it = m_pTree->Item(hItem);
    if (it == nullptr) return FALSE;
    it->image = nImage;
    it->selImage = nSelectedImage;
    m_pTree->Repaint();
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    Node* it = m_pTree->Item(hItem);
    return it != nullptr ? m_pTree->StateOf(it) & nStateMask : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    Impl* d = m_pTree.get();
    Node* it = d->Item(hItem);
    if (it == nullptr) return FALSE;
    if (nStateMask & TVIS_EXPANDED) {
        // As on the original, only the look changes: no notifications.
        d->SetExpanded(it, (nState & TVIS_EXPANDED) != 0);
    }
    const UINT keep = nStateMask & ~TVIS_EXPANDED;
    it->state = (it->state & ~keep) | (nState & keep);
    d->Repaint();
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    Node* it = m_pTree->Item(hItem);
    return it != nullptr ? static_cast<DWORD_PTR>(it->lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    Node* it = m_pTree->Item(hItem);
    if (it == nullptr) return FALSE;
    it->lParam = static_cast<LPARAM>(dwData);
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM* p) const {
    if (p == nullptr) return FALSE;
    Node* it = m_pTree->Item(p->hItem);
    if (it == nullptr) return FALSE;
    if (p->mask & TVIF_TEXT) CopyText(it->text, *p);
    if (p->mask & TVIF_IMAGE) p->iImage = it->image;
    if (p->mask & TVIF_SELECTEDIMAGE) p->iSelectedImage = it->selImage;
    if (p->mask & TVIF_PARAM) p->lParam = it->lParam;
    if (p->mask & TVIF_STATE) p->state = m_pTree->StateOf(it) & p->stateMask;
    if (p->mask & TVIF_CHILDREN) p->cChildren = it->Count() > 0 ? 1 : 0;
    return TRUE;
}

BOOL CTreeCtrl::SetItem(TVITEM* p) {
    if (p == nullptr || m_pTree->Item(p->hItem) == nullptr) return FALSE;
    Node* it = m_pTree->Item(p->hItem);
    if (p->mask & TVIF_TEXT) SetItemText(p->hItem, p->pszText);
    if (p->mask & TVIF_IMAGE) it->image = p->iImage;
    if (p->mask & TVIF_SELECTEDIMAGE) it->selImage = p->iSelectedImage;
    if (p->mask & TVIF_PARAM) it->lParam = p->lParam;
    if (p->mask & TVIF_STATE) SetItemState(p->hItem, p->state, p->stateMask);
    m_pTree->Repaint();
    return TRUE;
}

BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
    TVITEM tv{};
    tv.hItem = hItem;
    tv.mask = nMask;
    tv.pszText = const_cast<LPTSTR>(lpszItem);
    tv.iImage = nImage;
    tv.iSelectedImage = nSelectedImage;
    tv.state = nState;
    tv.stateMask = nStateMask;
    tv.lParam = lParam;
    return SetItem(&tv);
}

BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const {
    const UINT state = GetItemState(hItem, TVIS_STATEIMAGEMASK);
    return static_cast<BOOL>(state >> 12) - 1;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck) {
    return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), TVIS_STATEIMAGEMASK);
}

BOOL CTreeCtrl::SetItemOwnerWord(HTREEITEM hItem, DWORD dwWord) {
    Impl* d = m_pTree.get();
    Node* it = d->Item(hItem);
    if (it == nullptr) return FALSE;
    const std::size_t slot = SlotOf(hItem);
    d->words.GrowTo(slot);
    d->words[slot] = dwWord;
    it->flags |= kHasOwnerWord;
    return TRUE;
}

const DWORD* CTreeCtrl::FindItemOwnerWord(HTREEITEM hItem) const {
    const Impl* d = m_pTree.get();
    const Node* it = d->Item(hItem);
    return it != nullptr && (it->flags & kHasOwnerWord) != 0 ? &d->words[SlotOf(hItem)] : nullptr;
}

void CTreeCtrl::ForEachItemOwnerWord(const std::function<void(HTREEITEM, DWORD)>& f) const {
    const Impl* d = m_pTree.get();
    d->items.ForEach([d, &f](const Node* it) {
        if (it->flags & kHasOwnerWord) f(it->handle, d->words[SlotOf(it->handle)]);
    });
}

CImageList* CTreeCtrl::GetImageList(int nImageList) const {
    return nImageList == TVSIL_STATE ? m_pTree->stateList : nImageList == TVSIL_NORMAL ? m_pTree->normal : nullptr;
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    Impl* d = m_pTree.get();
    CImageList* old = GetImageList(nImageListType);
    if (nImageListType == TVSIL_STATE) d->stateList = pImageList;
    else if (nImageListType == TVSIL_NORMAL) d->normal = pImageList;
    else return nullptr;
    // Rows are at least as high as the images.
    int h = d->view != nullptr ? std::max(16, QFontMetrics(d->view->font()).height() + 2) : 16;
    h = std::max({h, itemview::ImageSize(d->normal).height(), itemview::ImageSize(d->stateList).height()});
    d->itemHeight = h;
    d->Wake();
    if (d->view != nullptr) d->view->doItemsLayout();
    d->Repaint();
    return old;
}

UINT CTreeCtrl::GetIndent() const { return m_pTree->view != nullptr ? static_cast<UINT>(m_pTree->view->indentation()) : 0; }
void CTreeCtrl::SetIndent(UINT nIndent) {
    if (m_pTree->view != nullptr) m_pTree->view->setIndentation(std::max(16, static_cast<int>(nIndent)));
}
int CTreeCtrl::GetItemHeight() const { return m_pTree->itemHeight; }
int CTreeCtrl::SetItemHeight(int cyHeight) {
    const int old = m_pTree->itemHeight;
    if (cyHeight > 0) m_pTree->itemHeight = cyHeight;
    m_pTree->Wake();
    if (m_pTree->view != nullptr) m_pTree->view->doItemsLayout();
    return old;
}
COLORREF CTreeCtrl::GetBkColor() const { return m_pTree->bk; }
COLORREF CTreeCtrl::SetBkColor(COLORREF clr) {
    const COLORREF old = m_pTree->bk;
    m_pTree->bk = clr;
    m_pTree->Repaint();
    return old;
}
COLORREF CTreeCtrl::GetTextColor() const { return m_pTree->fg; }
COLORREF CTreeCtrl::SetTextColor(COLORREF clr) {
    const COLORREF old = m_pTree->fg;
    m_pTree->fg = clr;
    m_pTree->Repaint();
    return old;
}
UINT CTreeCtrl::GetVisibleCount() const {
    const Impl* d = m_pTree.get();
    if (d->view == nullptr || d->itemHeight <= 0) return 0;
    return static_cast<UINT>(d->view->viewport()->height() / d->itemHeight);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    const Impl* d = m_pTree.get();
    Node* it = d->Item(hItem);
    if (it == nullptr || lpRect == nullptr) return FALSE;
    if (!Impl::Shown(it)) return FALSE;
    d->Wake();
    const QRect cell = d->view->visualRect(d->IndexOf(it));
    if (!cell.isValid()) return FALSE;
    if (bTextOnly) {
        const QRect label = d->Layout(it, cell).label;
        *lpRect = RECT{label.left(), label.top(), label.right() + 1, label.bottom() + 1};
    } else {
        *lpRect = RECT{0, cell.top(), d->view->viewport()->width(), cell.bottom() + 1};
    }
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    if (m_pTree->view == nullptr) return nullptr;
    return m_pTree->HitTest(QPoint(pt.x, pt.y), pFlags);
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* p) const {
    if (p == nullptr) return nullptr;
    p->hItem = HitTest(CPoint(p->pt.x, p->pt.y), &p->flags);
    return p->hItem;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) {
    Impl* d = m_pTree.get();
    if (d->view == nullptr) return FALSE;
    Node* p = d->ParentOrRoot(hItem);
    if (p == nullptr) return FALSE;
    d->SortItems(p, [](Node* a, Node* b) { return gbk::CompareNoCase(a->text.view(), b->text.view()) < 0; });
    d->Repaint();
    return TRUE;
}

BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort) {
    Impl* d = m_pTree.get();
    if (d->view == nullptr || pSort == nullptr || pSort->lpfnCompare == nullptr) return FALSE;
    Node* p = d->ParentOrRoot(pSort->hParent);
    if (p == nullptr) return FALSE;
    const PFNTVCOMPARE cmp = pSort->lpfnCompare;
    const LPARAM data = pSort->lParam;
    d->SortItems(p, [cmp, data](Node* a, Node* b) { return cmp(a->lParam, b->lParam, data) < 0; });
    d->Repaint();
    return TRUE;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem) {
    Impl* d = m_pTree.get();
    Node* it = d->Item(hItem);
    if (d->view == nullptr || it == nullptr) return nullptr;
    if (d->ending) {
        // Asked from the end-of-edit handler: starts once that edit is gone.
        d->restartEdit = hItem;
        return nullptr;
    }
    return d->BeginEdit(it) ? d->edit.get() : nullptr;
}

void CTreeCtrl::SetHiddenViewFollows(BOOL bFollow) {
    m_pTree->followHidden = bFollow != FALSE;
    if (m_pTree->followHidden) m_pTree->Wake();
}

CEdit* CTreeCtrl::GetEditControl() const { return m_pTree->edit.get(); }

BOOL CTreeCtrl::EndEditLabelNow(BOOL bCancel) {
    if (!m_pTree->edit) return FALSE;
    m_pTree->EndEdit(bCancel != FALSE);
    return TRUE;
}
