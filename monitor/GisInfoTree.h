#pragma once
// The "地理信息" tree: the platform's areas, lines and stations by class, each item
// with a tick icon (image 0 unticked, 1 ticked, 2 partly). A click on the icon
// ticks or unticks the item and its subtree, sets the ancestors, rebuilds the
// lists of ticked keys the map views draw, and moves the geographic view to the
// item. The ticks and keys live in a CGisTreeSelection: the frame's shared one for
// this tree, the tree's own otherwise.
#include "GisTreeSelection.h"
#include "TreeCtrl.h"

#include <functional>
#include <memory>
#include <string>

class CImageList;
class TiXmlElement;

class CGisInfoTree : public CTreeCtrl {
    DECLARE_DYNAMIC(CGisInfoTree)

public:
    static constexpr int kUnticked = 0;
    static constexpr int kTicked = 1;
    static constexpr int kPartly = 2;

    CGisInfoTree();
    ~CGisInfoTree() override;

    // The three tick images, 16 x 16, which the owner installs as the normal list.
    CImageList* GetTickImages() const { return m_pImages.get(); }
    // Where ticks and keys are kept (null: the tree's own).
    void SetSelection(CGisTreeSelection* selection) { m_pSelection = selection ? selection : &m_ownSelection; }
    CGisTreeSelection& Selection() const { return *m_pSelection; }
    // The name of a data item by class type ("1" areas, "2" lines, "3" stations) and key.
    using NameLookup = std::function<std::string(const std::string& classType, const std::string& key)>;
    void SetNameLookup(NameLookup lookup) { m_nameLookup = std::move(lookup); }

    // Adds the class element and everything below it under the parent (null: a root).
    void LoadClassTree(const TiXmlElement* element, HTREEITEM hParent);
    virtual void SetChildrenCheck(HTREEITEM hItem, int image);
    void UpdateParentCheck(HTREEITEM hItem, int image);
    int GetTick(HTREEITEM hItem) const;
    // Ticks or unticks the item as a click on its icon does, without the view.
    void ToggleTick(HTREEITEM hItem);
    // The zoom level for an item text of the place table, -1 for other texts.
    static int ZoomForPlace(const std::string& text);

protected:
    void SetTick(HTREEITEM hItem, int image);
    // Whether a leaf enters the ticked items: data items here, every leaf in the
    // multi-select tree.
    virtual bool BooksLeaf(HTREEITEM hItem) const;
    void Book(HTREEITEM hItem, int image);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

protected:
    CGisTreeSelection m_ownSelection;
    CGisTreeSelection* m_pSelection = &m_ownSelection;
    std::unique_ptr<CImageList> m_pImages;
    NameLookup m_nameLookup;
};
