#ifndef QT_LEAK_SUPPRESSIONS_H
#define QT_LEAK_SUPPRESSIONS_H

// Under the leak checker: fontconfig and Qt (its font engines with harfbuzz and freetype under
// them) keep caches for the life of the process on purpose. Include in exactly one source file
// of a program that shows windows or measures text.

extern "C" const char*
__lsan_default_suppressions()
{
	return "leak:libfontconfig.so\nleak:libQt6Gui.so\nleak:libQt6Core.so\n";
}

#endif // QT_LEAK_SUPPRESSIONS_H
