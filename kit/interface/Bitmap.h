#ifndef _BITMAP_H
#define _BITMAP_H

// An off-screen picture in one of the kit's colour spaces. Views draw it with DrawBitmap.

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class BMessage;

enum {
	B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
	B_BITMAP_IS_CONTIGUOUS = 0x00000008,
	B_BITMAP_CLEAR_TO_WHITE = 0x00000004
};

class BBitmap {
public:
	BBitmap(
		BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
	BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow = -1);
	BBitmap(const BBitmap& source);
	virtual ~BBitmap();

	BBitmap& operator=(const BBitmap&) = delete;

	// B_OK when the bitmap has its pixel memory; B_BAD_VALUE for bounds or a colour space it
	// cannot hold.
	status_t InitCheck() const;
	bool IsValid() const;

	// Copies length bytes of data in colour space `space` to the bitmap, starting `offset`
	// bytes in. B_CMAP8 data into a 32-bit bitmap is converted through the system colour map,
	// and 32-bit data into a B_CMAP8 bitmap is matched to the nearest index; bytes past the end
	// of the bitmap are ignored.
	void SetBits(const void* data, int32 length, int32 offset, color_space space);
	status_t ImportBits(
		const void* data, int32 length, int32 bytesPerRow, int32 offset, color_space space);
	status_t ImportBits(const BBitmap* bitmap);

	void* Bits() const;
	int32 BitsLength() const;
	int32 BytesPerRow() const;
	BRect Bounds() const;
	color_space ColorSpace() const;
	uint32 Flags() const;

	// The pixels as 0xAARRGGBB, transparent pixels (index 255, B_TRANSPARENT_MAGIC_RGBA32 in
	// B_RGB32) with alpha 0: what views draw.
	void GetARGB(uint32* pixels) const;

private:
	void _Allocate(BRect bounds, color_space space, int32 bytesPerRow);

	uint8* fBits;
	int32 fBitsLength;
	int32 fBytesPerRow;
	BRect fBounds;
	color_space fSpace;
	uint32 fFlags;
	status_t fStatus;
};

#endif // _BITMAP_H
