/*
 * Loads the map-management address held by platformpage when the view is initialised.
 */
#include "HtmlMapManagerView.h"

#include "PlatformPage.h"

IMPLEMENT_DYNCREATE(CHtmlMapManagerView, CHtmlView)

void CHtmlMapManagerView::OnInitialUpdate() {
    CHtmlView::OnInitialUpdate();
    platformpage::NavigateOrDefault(this, platformpage::MapManagerUrl());
}
