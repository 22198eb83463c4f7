/*
 * Fills a slot's button array with one concrete button per kind. ButtonAt dereferences without a
 * check, so a new kind needs its entry here too.
 */
#include "VideoSlot.h"

#include "CaptureButton.h"
#include "CloseVideoButton.h"
#include "ReconnectButton.h"
#include "SaveCloseButton.h"
#include "SoundButton.h"

CVideoSlot::CVideoSlot() {
    m_buttons[BTN_SOUND] = std::make_unique<CSoundButton>();
    m_buttons[BTN_RECONNECT] = std::make_unique<CReconnectButton>();
    m_buttons[BTN_CAPTURE] = std::make_unique<CCaptureButton>();
    m_buttons[BTN_SAVE_CLOSE] = std::make_unique<CSaveCloseButton>();
    m_buttons[BTN_CLOSE] = std::make_unique<CCloseVideoButton>();
}

CVideoSlot::~CVideoSlot() = default;
