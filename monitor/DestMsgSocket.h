#pragma once
// One destination (a point in degrees, minutes and seconds with a text) to one
// vehicle. The server accepts it (0x10) and later passes on the driver's answer
// (0x1C sets the vehicle's destination flag, 0x1D clears it) or a final answer
// (0x13). Each reply becomes a record of the sent-messages list and a status line
// for the destination dialog, which gets WM_DESTMSG_REPLY (lParam 1 when the
// exchange is over; it then closes and deletes the socket).
#include "CommandSocket.h"
#include "ReplyFrameReader.h"

#include <string>
#include <vector>

class CWnd;

class CDestMsgSocket : public CCommandSocket {
public:
    CDestMsgSocket();
    ~CDestMsgSocket() override;

    void SetOwner(CWnd* owner);
    // Sends the destination; FALSE, with the reason in the status text, when no
    // vehicle ID is known, the connection fails or the frame does not go out whole.
    BOOL SendDest(const std::string& plate, const std::string& vehicleId, const std::string& text);
    std::vector<BYTE> BuildFrame() const;

    BOOL m_bOpen = FALSE;
    std::string m_strPlate;
    std::string m_strVehicleId;
    std::string m_strMsgText;
    int m_nLngDegrees = 0, m_nLngMinutes = 0;
    float m_fLngSeconds = 0;
    int m_nLatDegrees = 0, m_nLatMinutes = 0;
    float m_fLatSeconds = 0;
    BOOL m_bHaveCar = FALSE;
    std::string m_strRecord;
    std::string m_strStatusText;
    std::string m_strTime;

protected:
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;
    void OnDeadline() override;

private:
    void Notify(LPARAM final);
    void EndWith(const std::string& status);

    HWND m_hOwner = nullptr;
    CReplyFrameReader m_reader;
    BOOL m_bEnded = FALSE;
};
