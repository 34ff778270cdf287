// The host layer's own calls into the page that need emscripten's library
// (the file layer's are in library.js).
mergeInto(LibraryManager.library, {
  // SDL finds the canvas for its mouse and key handlers as "#canvas": the
  // page's canvas (Module.canvas), whatever its id.
  kor_bind_canvas__deps: ['$specialHTMLTargets'],
  kor_bind_canvas: function () {
    if (Module['canvas']) specialHTMLTargets['#canvas'] = Module['canvas'];
  },
});
