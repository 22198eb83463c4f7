/*
 * Implements the title-only document and lets the framework create it dynamically.
 */
#include "Document_View.h"

IMPLEMENT_DYNCREATE(CDocument_View, CDocument)

CDocument_View::CDocument_View() = default;

CDocument_View::CDocument_View(const std::string& title) { SetTitle(title.c_str()); }

CDocument_View::~CDocument_View() = default;
