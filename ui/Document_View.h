#pragma once
// A document that holds nothing but its title, for windows that need a document
// only because the document/view framework requires one.
#include "Document.h"

#include <string>

class CDocument_View : public CDocument {
    DECLARE_DYNCREATE(CDocument_View)
public:
    CDocument_View();
    explicit CDocument_View(const std::string& title);
    ~CDocument_View() override;
};
