# Theme: colours from hex text, the palette, the category icon map, date formats and text
# helpers.
moxiwell_sources(
  color.h color.cpp
  palette.h palette.cpp
  icons.h icons.cpp
  formatters.h formatters.cpp
)
moxiwell_qml(CategoryIcon.qml)
