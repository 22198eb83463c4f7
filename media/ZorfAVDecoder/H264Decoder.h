#pragma once
// H.264 units in, I420 pictures out, through libavcodec. Keeps the latest picture
// as YUY2 (for the first renderer and stills) or as the decoder's own I420 planes
// (for the second renderer), sized from the stream's own pictures.
#include "Sync.h"
#include "WinTypes.h"

#include <functional>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CH264Decoder {
public:
    CH264Decoder() = default;
    ~CH264Decoder();
    CH264Decoder(const CH264Decoder&) = delete;
    CH264Decoder& operator=(const CH264Decoder&) = delete;

    BOOL Create();
    void Destroy();
    BOOL IsCreated() const { return m_pContext != nullptr; }

    // What the frame after a unit tells of the unit's picture.
    enum class Next {
        Ends,     // a unit that is not a later slice of it, or no frame at all
        GoesOn,   // a later slice of the same picture (ContinuesPicture)
        Unknown,  // an audio frame: the picture may end here or go on behind it
    };
    // The Next of a frame that begins with these bytes (at least 8, or none).
    static Next NextOf(const BYTE* head, std::size_t length);

    // Feeds one unit (start code included). TRUE when a picture came out of it; its
    // size is then PictureWidth() x PictureHeight(). A unit whose picture goes on is
    // kept and decoded with the rest of its picture as one packet. A unit followed
    // by an audio frame is decoded at once, with the picture's slices before it, as
    // the first piece of its picture: the decoder gives the picture when its last
    // macroblock is decoded, so a picture that ends there is not held back, and one
    // that goes on behind the audio takes its later slices as further pieces.
    BOOL DecodeAU(const BYTE* unit, int length, Next next = Next::Ends);
    // The frame after a frame that is not video (an audio frame) is not a later
    // slice: a picture fed in pieces that is still open lost its last slices, and is
    // given as far as it came. TRUE when a picture came out.
    BOOL EndPicture();
    // TRUE when a unit that begins with these bytes (its start code, at least two
    // bytes after it) is a slice that does not start its picture. A device that
    // writes every slice behind a 4-byte start code of its own sends a picture of
    // several slices as several units, and libavcodec takes each packet for a whole
    // picture.
    static bool ContinuesPicture(const BYTE* head, std::size_t length);
    int PictureWidth() const { return m_nWidth; }
    int PictureHeight() const { return m_nHeight; }

    // The picture that came out last, converted to YUY2 into the packed buffer.
    BOOL ToPacked();
    // The planes of the picture that came out last, valid until the next unit, for
    // drawing; the picture is kept (a reference, not a copy) for stills. planes, when
    // given, keeps them valid for as long as it lives.
    BOOL KeepPlanar(const BYTE*& y, const BYTE*& u, const BYTE*& v, int& yStride, int& uvStride,
                    std::shared_ptr<const void>* planes = nullptr);
    // Converts the kept picture to YUY2 in the packed buffer (stills under the second
    // renderer, which keeps only planes).
    BOOL PlanarToPacked();

    // Runs fn on the packed picture (rows of width x 2 bytes) under the decoder's
    // lock, so a capture on another thread always sees one whole picture. FALSE
    // without a packed picture.
    BOOL WithPacked(const std::function<void(const BYTE* yuy2, int width, int height)>& fn);

private:
    bool FrameIsUsable();
    BOOL DecodePacket(const BYTE* data, int length);
    BOOL DecodePiece(const BYTE* data, int length, bool first);

    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bFormatLogged = false;
    // The slices of a picture whose last has not come: kept to be decoded together,
    // or, while m_bPieces, a copy of the pieces the decoder holds.
    std::vector<BYTE> m_pending;
    bool m_bPieces = false;
    bool m_bPiecesBefore = false;  // the last picture given from pieces took more than one
    int m_nConcealment = 0;  // the context's error concealment, set again after a piece

    CCriticalSection m_cs;  // the packed buffer and its size; the kept picture
    std::vector<BYTE> m_packed;
    int m_nPackedWidth = 0;
    int m_nPackedHeight = 0;
    std::shared_ptr<AVFrame> m_kept;
};
