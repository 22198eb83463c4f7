/*
 * Asks the server for a company's vehicles with one XML post and fills m_vehicles from the reply.
 * The reply is consumed front to back: the Command element decides the outcome, then come either
 * an info text or a count and the Vehicle elements. Progress goes to the status sink if there is
 * one, and m_strInfo keeps the closing message for the caller.
 */
#include "VehicleRequest.h"

#include "ElementScanner.h"
#include "GbkText.h"
#include "Log.h"
#include "XmlPostSocket.h"

#include <climits>

std::string CVehicleRequest::BuildRequest() const {
    // The values are escaped so that a character such as & or < in a password cannot break the
    // XML.
    return "<?xml version=\"1.0\" encoding=\"GBK\"?><root><OPERType>downloadVehicles</OPERType><UserName>" +
           XmlEscape(m_strUser) + "</UserName><Password>" + XmlEscape(m_strPassword) + "</Password><CorpId>" +
           XmlEscape(m_strCorpId) + "</CorpId></root>";
}

BOOL CVehicleRequest::Download(const std::string& host, int port, const std::string& path) {
    // The old list goes before the connection is tried, so a failed download leaves it empty, and
    // pointers to earlier vehicles become invalid.
    m_vehicles.FreeVehicles();
    m_vehicles.ClearProvinceCodes();
    m_vehicles.ClearIds();
    Status("正在连接服务器...");
    CXmlPostSocket socket;
    socket.SetTimeout(m_dwTimeout);
    const std::string request = BuildRequest();
    // The header announces the body's length in bytes, so the request is built in full first. A
    // failed send is not tested here; it is left to the check for an empty Command.
    if (socket.SendHeader(host, port, path, static_cast<long>(request.size()))) socket.SendBody(request);
    auto value = [&socket](const char* tag) { return XmlUnescape(StripOuterTags(socket.NextElement(tag))); };
    const std::string command = value("Command");
    BOOL result = TRUE;
    if (command.empty()) {
        m_strInfo = "无法连接到服务器";
        Status(m_strInfo);
        CLog::LogString(0, "CVehicleRequest::Download no answer");
        result = FALSE;
    } else if (gbk::EqualsNoCase(command, "error")) {
        m_strInfo = value("info");
        Status("服务器返回数据格式错误");
        CLog::LogString(0, "CVehicleRequest::Download refused: " + m_strInfo);
        result = FALSE;
    } else if (gbk::EqualsNoCase(command, "success")) {
        Status("已连接,正在下载车辆信息数据....");
        if (m_pStatus) m_pStatus->ShowProgress(true);
        // Has to precede the first AddVehicle, because the codes were cleared above.
        m_vehicles.FillProvinceCodes();
        const int count = ReadInt(value("count"));
        if (m_pStatus) m_pStatus->SetProgressRange(0, count);
        // A count of 0 skips the loop and still ends as a success with an empty list; so does a
        // list that stops short, with the vehicles that arrived.
        for (int i = 0; i < count; ++i) {
            const std::string element = socket.NextElement("Vehicle");
            // The count is only announced: the list ends with the reply.
            if (element.empty()) {
                CLog::LogFormat(1, "CVehicleRequest::Download %d of %d vehicles arrived", i, count);
                break;
            }
            m_vehicles.AddVehicle(element);
            // The position is the index, so with 5 vehicles the bar reaches 4 of 5 before it is
            // reset and hidden.
            if (m_pStatus) m_pStatus->SetProgressPos(i);
        }
        m_strInfo = "数据下载成功!";
        Status("车辆信息数据下载成功");
        if (m_pStatus) {
            m_pStatus->SetProgressPos(0);
            m_pStatus->ShowProgress(false);
        }
    }
    socket.Close();
    return result;
}
