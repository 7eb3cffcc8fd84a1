# The widget column's tiles: today, next and forest, with their view-model.
moxiwell_sources(
  tile_model.h tile_model.cpp
)
moxiwell_qml(
  Tile.qml
  TodayTile.qml
  NextTile.qml
  ForestTile.qml
  ProgressRing.qml
)
