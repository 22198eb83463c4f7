/*
 * Gives shapes neutral defaults for derived types to override: empty XML, conversions that report
 * success without touching anything, and hit tests and drags that do nothing.
 */
#include "AreaShape.h"

#include "DbAction.h"
#include "ElementScanner.h"

void CAreaShape::ReadXml(const std::string& text) {
    std::string value;
    GetTagValue(text, "Type", value, 0);
    m_strType = XmlUnescape(value);
}

std::string CAreaShape::WriteXml() { return {}; }
BOOL CAreaShape::EncryptGps(IAreaMapWindow&) { return TRUE; }
BOOL CAreaShape::DecryptGps(IAreaMapWindow&) { return TRUE; }
void CAreaShape::HitTestRect(const ViewRect&, IAreaMapWindow&) {}
void CAreaShape::HitTestVertex(const ViewRect&, IAreaMapWindow&) {}
void CAreaShape::DragTo(ViewPoint, int, IAreaMapWindow&) {}

// Worked out afresh from the current flags and id; m_strDbAction is not consulted.
std::string CAreaShape::GetDbAction() const { return DeriveDbAction(m_nDeleted != 0, m_strId, m_bModified); }
