// The demo player: shows the screensaver playlist full screen, one asset
// after another, or a built-in art piece when there is no playlist.
(function () {
  'use strict';

  const SHOW_SECONDS = 8;
  const VIDEO = /\.(mp4|webm|mpeg|h264)$/i;

  // The address is index.html#/?browserId=N: the query sits in the fragment.
  function browserId() {
    const hash = location.hash.replace(/^#\/?/, '');
    const query = hash.includes('?') ? hash.slice(hash.indexOf('?') + 1) : '';
    const id = Number(new URLSearchParams(query).get('browserId'));
    return Number.isInteger(id) && id >= 0 ? id : 0;
  }

  function assets() {
    const custom = window.PLAYLIST && window.PLAYLIST.custom;
    return custom && Array.isArray(custom.assets) ? custom.assets.filter((a) => typeof a === 'string') : [];
  }

  // Images come from the playlist's links beside this page; videos are read
  // through the file store's host, which answers the ranges a video seeks with.
  function element(asset) {
    const name = asset.slice(asset.lastIndexOf('/') + 1);
    if (VIDEO.test(name)) {
      const video = document.createElement('video');
      video.src = 'http://filesystem/art/' + encodeURIComponent(name);
      video.muted = true;
      video.loop = true;
      video.autoplay = true;
      return video;
    }
    const image = document.createElement('img');
    image.src = asset;
    image.alt = '';
    return image;
  }

  function showPlaylist(list, offset) {
    const stage = document.getElementById('stage');
    const shown = list.map(element);
    shown.forEach((item) => stage.appendChild(item));
    let index = offset % shown.length;
    shown[index].classList.add('shown');
    if (shown.length < 2) return;
    setInterval(() => {
      shown[index].classList.remove('shown');
      index = (index + 1) % shown.length;
      shown[index].classList.add('shown');
    }, SHOW_SECONDS * 1000);
  }

  // Built-in art: slow drifting rings, each monitor in its own hue.
  function showBuiltInArt(id) {
    const canvas = document.getElementById('art');
    const context = canvas.getContext('2d');
    const hue = (200 + id * 67) % 360;
    const rings = Array.from({ length: 14 }, (_, i) => ({
      x: Math.random(), y: Math.random(), r: 0.05 + Math.random() * 0.25,
      dx: (Math.random() - 0.5) * 0.0006, dy: (Math.random() - 0.5) * 0.0006, shade: i,
    }));
    function frame() {
      const w = (canvas.width = innerWidth), h = (canvas.height = innerHeight);
      const ground = context.createLinearGradient(0, 0, 0, h);
      ground.addColorStop(0, `hsl(${hue}, 45%, 12%)`);
      ground.addColorStop(1, `hsl(${(hue + 40) % 360}, 55%, 28%)`);
      context.fillStyle = ground;
      context.fillRect(0, 0, w, h);
      for (const ring of rings) {
        ring.x = (ring.x + ring.dx + 1) % 1;
        ring.y = (ring.y + ring.dy + 1) % 1;
        context.strokeStyle = `hsla(${(hue + ring.shade * 9) % 360}, 70%, 65%, 0.35)`;
        context.lineWidth = 2 + ring.shade % 4;
        context.beginPath();
        context.arc(ring.x * w, ring.y * h, ring.r * Math.min(w, h), 0, Math.PI * 2);
        context.stroke();
      }
      requestAnimationFrame(frame);
    }
    frame();
  }

  const id = browserId();
  const list = assets();
  document.body.dataset.browserId = String(id);
  if (list.length > 0) {
    document.body.dataset.mode = 'playlist';
    showPlaylist(list, id);
  } else {
    document.body.dataset.mode = 'art';
    showBuiltInArt(id);
  }
})();
