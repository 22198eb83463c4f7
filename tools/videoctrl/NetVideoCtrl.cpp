// Stand-in for the outside video control {E9575B77-4DCA-4AF8-8848-71072AED1641}:
// the members the 3G video windows use, over the video-server stand-in's protocol
// (tools/videosim/VideoWire.h). As a link it connects, says who logs in, sends
// XML commands and raises event 1 with each XML text of the server; as a player
// it asks for a channel, decodes the H.264 it receives through ZorfAVDecoder into
// its window and records the stream to an AVI file, both through the playing
// module beside it (NetVideoPlay.h), loaded with the first channel. Sockets and
// events run on the user-interface thread, as the hosts expect of the control.
#include "DC.h"
#include "EventSocket.h"
#include "GdiObjects.h"
#include "Log.h"
#include "Module.h"
#include "NetVideoPlay.h"
#include "OleControl.h"
#include "Paths.h"
#include "VideoWire.h"
#include "WireSocket.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kClassId = "{E9575B77-4DCA-4AF8-8848-71072AED1641}";

class CNetVideoCtrl;

// The playing module, loaded once from this library's own folder and kept; null
// when it cannot be loaded: the players then show no video and record nothing, the
// links work on.
const NetVideoPlayTable* Play() { return LoadNetVideoPlay(reinterpret_cast<const void*>(&Play), "video control"); }

using CWireSocket = CWireSocketOf<CNetVideoCtrl>;

// One object serves either role. The later of Connect and OpenChannel sets m_role, and Drop leaves
// it as it is, so the state checks combine the role with m_bConnected or m_bPlaying.
class CNetVideoCtrl : public COleControl {
public:
    CNetVideoCtrl() {
        DispFunction(1, &CNetVideoCtrl::Connect);
        DispFunction(2, &CNetVideoCtrl::Disconnect);
        DispFunction(3, &CNetVideoCtrl::IsConnected);
        DispFunction(7, &CNetVideoCtrl::RequestSnapshot);
        DispFunction(8, &CNetVideoCtrl::GetXmlValue);
        DispFunction(9, &CNetVideoCtrl::OpenChannel);
        DispFunction(12, &CNetVideoCtrl::IsPlaying);
        DispFunction(14, &CNetVideoCtrl::StopRecord);
        DispFunction(15, &CNetVideoCtrl::GetDeviceId);
        DispFunction(16, &CNetVideoCtrl::GetChannel);
        DispFunction(17, &CNetVideoCtrl::StartRecord);
        DispFunction(18, &CNetVideoCtrl::CloseChannel);
        DispFunction(22, &CNetVideoCtrl::SoundOff);
        DispFunction(23, &CNetVideoCtrl::SoundOn);
        DispFunction(24, &CNetVideoCtrl::SendXmlCommand);
        DispFunction(31, &CNetVideoCtrl::SetLoginInfo);
    }
    ~CNetVideoCtrl() override { Shut(); }

    void SocketConnected(CWireSocket* s, int error);
    void SocketReadable(CWireSocket* s);
    void SocketClosed(CWireSocket* s);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            OnPaint();
            return 0;
        }
        // Closes the decoder while the window it was given still exists. The destructor calls Shut
        // again, which does no harm because the pointers are null by then.
        if (message == WM_DESTROY) Shut();
        return COleControl::WindowProc(message, wParam, lParam);
    }

private:
    enum Role { NONE, LINK, PLAYER };

    // 1 means the attempt has begun, not that the server answered; IsConnected turns 1 once
    // SocketConnected has run.
    short Connect(LPCTSTR host, short port) {
        Drop();
        m_role = LINK;
        return Open(host, port) ? 1 : 0;
    }
    short Disconnect() {
        Drop();
        return 1;
    }
    short IsConnected() { return m_role == LINK && m_bConnected ? 1 : 0; }
    short RequestSnapshot(LPCTSTR device, LPCTSTR channel, LONG type, LONG quality) {
        const std::string xml = std::string("<pc><cmd>snapshot</cmd><vid>") + device + "</vid><chn>" + channel +
                                "</chn><type>" + std::to_string(type) + "</type><quality>" + std::to_string(quality) +
                                "</quality></pc>";
        return SendXmlCommand(xml.c_str());
    }
    std::string GetXmlValue(LPCTSTR xml, LPCTSTR element) { return videowire::XmlValue(xml, element); }
    // Refuses until the link is up. 1 means the command was queued, because Send puts the bytes
    // into m_outgoing and reports success whatever Flush manages to pass on.
    short SendXmlCommand(LPCTSTR xml) {
        if (m_role != LINK || !m_bConnected || !m_socket) return 0;
        return Send('X', xml) ? 1 : 0;
    }
    // SocketConnected reads these values for the greeting, so they must be set before the
    // connection completes; a later call counts from the next Connect.
    short SetLoginInfo(LPCTSTR server, LPCTSTR service, LPCTSTR user) {
        m_strServer = server;
        m_strService = service;
        m_strUser = user;
        return 1;
    }

    // The order matters: CloseChannel clears the names, so they are stored after it, and both
    // names and decoder must be ready before Open, which may reach SocketConnected at once and
    // send them. Without a decoder the channel is still opened and can be recorded.
    short OpenChannel(LPCTSTR host, short port, LPCTSTR device, LPCTSTR channel) {
        CloseChannel();
        m_role = PLAYER;
        m_strDevice = device;
        m_strChannel = channel;
        int32_t error = 0;
        if (const NetVideoPlayTable* play = Play()) {
            m_decoder = play->openDecoder(m_hWnd, &error);
            if (m_decoder == nullptr) CLog::LogFormat(0, "video control: no decoder (%d)", static_cast<int>(error));
            else play->setSound(m_bSound ? 1 : 0, m_decoder);
        }
        // Already true while the connection is being made; a failure reported later clears it
        // through Drop.
        m_bPlaying = Open(host, port);
        Invalidate();
        return m_bPlaying ? 1 : 0;
    }
    short IsPlaying() { return m_role == PLAYER && m_bPlaying ? 1 : 0; }
    std::string GetDeviceId() { return m_strDevice; }
    std::string GetChannel() { return m_strChannel; }
    // An earlier recording ends even if the new path is empty. 1 means a recorder exists; the file
    // itself is created with the first key picture that arrives.
    short StartRecord(LPCTSTR path) {
        StopRecord();
        if (path == nullptr || *path == '\0') return 0;
        const std::filesystem::path file = paths::ToFsPath(path);
        paths::CreateFolders(paths::FromFsPath(file.parent_path()));
        const NetVideoPlayTable* play = Play();
        if (play == nullptr) return 0;
        m_recorder = play->openRecorder(file.string().c_str());
        return 1;
    }
    void StopRecord() {
        if (m_recorder) Play()->closeRecorder(m_recorder);
        m_recorder = nullptr;
    }
    // Leaves m_recorder alone, so a running recording goes on into the next channel opened;
    // StopRecord or Shut ends it.
    void CloseChannel() {
        Drop();
        if (m_decoder) Play()->closeDecoder(m_decoder);
        m_decoder = nullptr;
        m_strDevice.clear();
        m_strChannel.clear();
        if (m_hWnd) Invalidate();
    }
    short SoundOff() { return Sound(false); }
    short SoundOn() { return Sound(true); }
    // The choice is remembered without a decoder too, and OpenChannel applies it to the next one.
    short Sound(bool on) {
        m_bSound = on;
        if (m_decoder) Play()->setSound(on ? 1 : 0, m_decoder);
        return 1;
    }

    bool Open(LPCTSTR host, short port) {
        // Ports above 32767 arrive negative in a short: 40000 comes as -25536, and the cast
        // through unsigned short restores 40000.
        const auto p = static_cast<UINT>(static_cast<unsigned short>(port));
        if (host == nullptr || *host == '\0' || p == 0) return false;
        m_socket = std::make_unique<CWireSocket>(this);
        m_buffer.clear();
        if (!m_socket->Create()) {
            m_socket.reset();
            return false;
        }
        // A connection made at once is reported by hand here. With WSAEWOULDBLOCK it is still
        // under way and the socket's own notification calls SocketConnected later, so that counts
        // as success too.
        if (m_socket->Connect(host, p)) {
            SocketConnected(m_socket.get(), 0);
            return true;
        }
        if (CEventSocket::GetLastError() == WSAEWOULDBLOCK) return true;
        m_socket.reset();
        return false;
    }
    bool Send(char kind, const std::string& payload) {
        const std::string bytes = videowire::Pack(kind, payload);
        m_outgoing += bytes;
        Flush();
        return true;
    }
    void Flush() {
        while (m_socket && !m_outgoing.empty()) {
            const int n = m_socket->Send(m_outgoing.data(), static_cast<int>(m_outgoing.size()));
            if (n <= 0) return;  // the rest goes when the socket can take it
            // The socket may take part of the data; just the accepted bytes are removed, so the
            // next attempt continues in the middle of a message.
            m_outgoing.erase(0, static_cast<std::size_t>(n));
        }
    }
    // Ends the connection without deleting a socket that may be inside one of its
    // own notifications: it is kept until the next call from outside.
    void Drop() {
        if (m_socket) {
            m_socket->Close();
            m_retired.push_back(std::move(m_socket));
        }
        // Inside a notification the closed socket is still on the call stack, so m_retired is
        // emptied by a later Drop made when m_nInSocket is 0.
        if (m_nInSocket == 0) m_retired.clear();
        m_bConnected = false;
        m_bPlaying = false;
        m_outgoing.clear();
        m_buffer.clear();
        // Tells a SocketReadable further up the stack that its connection is gone and its buffer
        // no longer belongs to it.
        ++m_generation;
    }
    void Shut() {
        StopRecord();
        Drop();
        if (m_decoder) Play()->closeDecoder(m_decoder);
        m_decoder = nullptr;
    }
    void TakeMessage(char kind, const std::string& payload);
    void OnPaint();

    Role m_role = NONE;
    std::unique_ptr<CWireSocket> m_socket;
    // Closed sockets waiting for a moment when deleting them is possible.
    std::vector<std::unique_ptr<CWireSocket>> m_retired;
    // Depth of socket notifications that may call Drop. A counter and not a flag, since an event
    // handler can lead to a nested notification.
    int m_nInSocket = 0;
    unsigned m_generation = 0;
    // Received bytes that do not yet make up a whole message.
    std::string m_buffer;
    std::string m_outgoing;
    bool m_bConnected = false;
    bool m_bPlaying = false;
    bool m_bSound = false;
    std::string m_strServer, m_strService, m_strUser;
    std::string m_strDevice, m_strChannel;
    // Made by the playing module, which is loaded whenever they are there.
    void* m_decoder = nullptr;
    void* m_recorder = nullptr;
};

void CNetVideoCtrl::SocketConnected(CWireSocket* s, int error) {
    // A retired socket may still report something; its news must not touch the present connection.
    if (s != m_socket.get()) return;
    if (error != 0) {
        // Raised around Drop so that s, whose notification is running, is retired and not deleted.
        ++m_nInSocket;
        Drop();
        --m_nInSocket;
        return;
    }
    m_bConnected = true;
    // The first message tells the server which role this connection has: H with three login lines,
    // or O with device and channel.
    if (m_role == LINK) Send('H', m_strServer + "\n" + m_strService + "\n" + m_strUser);
    else if (m_role == PLAYER) Send('O', m_strDevice + "\n" + m_strChannel);
}

void CNetVideoCtrl::SocketReadable(CWireSocket* s) {
    if (s != m_socket.get()) return;
    ++m_nInSocket;
    // Remembered to notice a Drop during the loop below. If a handler of event 1 reconnects,
    // m_buffer already belongs to the new connection and must not be unpacked here.
    const unsigned generation = m_generation;
    s->ReceiveAll(m_buffer);
    char kind = 0;
    std::string payload;
    int r;
    // A handler of an event may disconnect (or connect anew): stop at once then.
    while (generation == m_generation && (r = videowire::Unpack(m_buffer, kind, payload)) == 1) TakeMessage(kind, payload);
    if (generation == m_generation && r < 0) {
        CLog::LogString(0, "video control: the server does not speak the video protocol");
        Drop();
    }
    --m_nInSocket;
    // Skipped after any Drop, the one for a protocol error included, because that changed the
    // generation.
    if (generation == m_generation) Flush();
}

void CNetVideoCtrl::SocketClosed(CWireSocket* s) {
    if (s != m_socket.get()) return;
    ++m_nInSocket;
    Drop();
    --m_nInSocket;
    if (m_hWnd) Invalidate();
}

// Kinds that do not fit the role, and unknown ones, are passed over without ending the connection.
// A V payload goes to decoder and recorder independently, so either works without the other.
void CNetVideoCtrl::TakeMessage(char kind, const std::string& payload) {
    switch (kind) {
    case 'X':
        if (m_role == LINK) FireEvent(1, EVENT_PARAM(VTS_BSTR), payload);
        break;
    case 'V':
        if (m_role != PLAYER) break;
        if (m_decoder) Play()->inputData(reinterpret_cast<const unsigned char*>(payload.data()),
                                         static_cast<int>(payload.size()), m_decoder);
        if (m_recorder) Play()->writeRecorder(m_recorder, reinterpret_cast<const std::uint8_t*>(payload.data()),
                                              payload.size());
        break;
    case 'E':
        CLog::LogFormat(1, "video control: the server refused the channel: %s", payload.c_str());
        // Also ends the unpacking loop in SocketReadable, through the changed generation.
        Drop();
        break;
    default: break;
    }
}

void CNetVideoCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(24, 28, 36));
    // While playing, just the background is filled. The caption appears for a player without a
    // stream; a control that never opened a channel stays blank.
    if (!m_bPlaying) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(150, 160, 175));
        dc.DrawText(m_role == PLAYER || !m_strDevice.empty() ? "无视频" : "", -1, &rc,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) COleControl* OrvekCreateControl(const char* pszClassId) {
    // Letter case in the id is ignored; any other id gives null, so the caller must check before
    // using the control.
    if (pszClassId == nullptr || strcasecmp(pszClassId, kClassId) != 0) return nullptr;
    return new CNetVideoCtrl;
}
