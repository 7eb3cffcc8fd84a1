# The snapshot mode: staged scenes rendered offscreen into PNG files from a demo store.
moxiwell_sources(
  snapshot.h snapshot.cpp
)
