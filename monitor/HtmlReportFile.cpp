/*
 * Writes the report as one page of nested tables, handing each piece to Put. The calls must come
 * in the order head, body, tail: the head opens the page and an outer table that the tail closes,
 * and the body leaves its table of points open for the tail as well. Texts from the report's
 * members and points pass through AppendHtmlText, whereas markup and the fixed titles are added as
 * they are.
 */
#include "HtmlReportFile.h"

#include "ReportRow.h"
#include "ReportText.h"
#include "TrackPoint.h"
#include "TxtStatistics.h"

namespace {

const char kPrologue[] =
    "<html>\r\n<head>\r\n<title></title>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
    "<style type=\"text/css\">\r\n"
    "body { background-color: #FFFFFF; }\r\n"
    "td { font-size: 12px; }\r\n"
    ".text { font-family: \"宋体\"; font-size: 14px; color: #000000; text-decoration: none; "
    "border-color: #000000; line-height: 22px; }\r\n"
    "</style>\r\n</head>\r\n"
    "<body leftmargin=\"0\" topmargin=\"0\" marginwidth=\"0\" marginheight=\"0\">\r\n"
    "<table width=\"95%\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"0\">\r\n";

const char kTable[] =
    "<table width=\"100%\" border=\"1\" align=\"center\" cellpadding=\"2\" cellspacing=\"0\" "
    "bordercolorlight=\"#999999\" bordercolordark=\"#ffffff\">";

// The open and close arguments are markup and go in unchanged; only text passes through
// AppendHtmlText, so report data belongs in that argument.
void Cell(std::string& out, const char* open, const std::string& text, const char* close) {
    out += open;
    AppendHtmlText(out, text);
    out += close;
}

}  // namespace

CHtmlReportFile::CHtmlReportFile() : CReportFile(std::make_unique<CTxtStatistics>()) {}

CHtmlReportFile::~CHtmlReportFile() = default;

BOOL CHtmlReportFile::WriteFileHead() {
    std::string out = kPrologue;
    Cell(out, "<tr><td height=\"30\" class=\"text\"><b>", m_strPlate, "</b></td></tr>\r\n<tr><td>\r\n");
    out += kTable;
    out += "<tr>\r\n";
    Cell(out, "<td align=LEFT>", m_strCompany, "</td>");
    Cell(out, "<td align=LEFT>", m_strLine, "</td>");
    Cell(out, "<td align=LEFT>", m_strPlate, "</td></tr> ");
    Cell(out, "<tr> <td align=LEFT>", m_strMileage, "<BR></td>");
    Cell(out, "<td align=LEFT>", m_strMaxSpeed, "<BR></td>");
    // Closes the summary table and the outer row begun after the title, then adds a spacer row, so
    // that the body can start an outer row of its own.
    Cell(out, "<td align=LEFT>", m_strAvgSpeed,
         "</td></tr>\t\t\t\t   </table></td></tr> <tr><td>&nbsp;</td></tr>");
    Put(out);
    return TRUE;
}

BOOL CHtmlReportFile::WriteFileBody() {
    std::string out = "<tr><td>";
    out += kTable;
    out += "\r\n<tr>";
    const char* titles[] = {"日期", "时间", "状态", "速度(km/h)", "超速", "里程(km)", "省份", "地址", "路口"};
    // The nine titles must keep the order in which the rows below write their cells; the first six
    // are kept from wrapping.
    for (int i = 0; i < 9; ++i) {
        out += i < 6 ? "<td align=\"center\" bgcolor=\"#EFEFEF\" nowrap>" : "<td align=\"center\" bgcolor=\"#EFEFEF\">";
        out += titles[i];
        out += "</td>";
    }
    out += "</tr>\r\n";
    Put(out);
    for (const TrackPoint* p : m_points) {
        if (p->strGpsDate.empty()) continue;
        std::string& row = Buffer();
        Cell(row, "<TR><TD ALIGN=center>", p->strGpsDate, "</TD>");
        Cell(row, "<TD ALIGN=center>", p->strGpsTime, "</TD>");
        // The closing text also opens the speed cell, so the number can be appended directly.
        Cell(row, "<TD ALIGN=center>", p->strState, "</TD><TD ALIGN=center>");
        AppendInt(row, p->nSpeed);
        row += " km/h</TD><TD ALIGN=center>";
        row += OverSpeedMark(p->nSpeed, p->bySpeedLimit);
        row += "</TD><TD ALIGN=center>";
        AppendOneDecimal(row, p->fMileage);
        row += " km</TD>";
        Cell(row, "<TD>", p->strRegion, "</TD>");
        Cell(row, "<TD>", p->strRoad, "</TD>");
        Cell(row, "<TD>", p->strCrossing, "</TD></TR>\r\n");
        // The row already stands in the text Buffer() returned, so no further text is passed here.
        Put({});
    }
    return TRUE;
}

BOOL CHtmlReportFile::WriteFileTail() {
    Put("</table></td></tr>\r\n<tr><td colspan=\"6\" align=\"center\">&nbsp;</td></tr>\r\n</table>\r\n</body>\r\n</html>\r\n");
    return TRUE;
}
