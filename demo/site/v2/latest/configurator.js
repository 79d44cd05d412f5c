// The demo configurator: the settings interface of the "themes" host, the
// file store of the "filesystem" host, the "QSS." page queries and the
// SSBridge bindings, as a real configurator page would use them.
(function () {
  'use strict';

  const ART = ['dawn.jpg', 'meadow.jpg', 'tide.jpg', 'dusk.jpg'];
  const themes = (path) => 'http://themes' + path;
  const bridge = window.SSBridge;
  const $ = (id) => document.getElementById(id);

  function status(text, failed) {
    const line = $('status');
    line.textContent = text;
    line.classList.toggle('failed', Boolean(failed));
  }

  async function call(method, url, body) {
    const response = await fetch(url, { method, body });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${url} answered ${response.status} ${text}`.trim());
    return text;
  }
  const getJson = async (url) => JSON.parse(await call('GET', url));

  // A page query through the message router; resolves with the answer text.
  function query(request) {
    return new Promise((resolve, reject) => {
      if (typeof window.cefQuery !== 'function') return reject(new Error('no page queries here'));
      window.cefQuery({ request, onSuccess: resolve, onFailure: (code, text) => reject(new Error(`${request}: ${code} ${text}`)) });
    });
  }

  // One guarded step: shows what is happening and what went wrong.
  async function step(what, work) {
    status(what + '…');
    try {
      const result = await work();
      status(what + ': done');
      return result;
    } catch (failure) {
      status(what + ': ' + failure.message, true);
      return undefined;
    }
  }

  function chosenArt() {
    return [...document.querySelectorAll('#gallery figure.chosen')].map((figure) => figure.dataset.name);
  }

  function showGallery() {
    const remembered = (bridge && bridge.userDefaultsValueForKey('chosenArt')) || ART.slice(0, 2).join(',');
    for (const name of ART) {
      const figure = document.createElement('figure');
      figure.dataset.name = name;
      figure.classList.toggle('chosen', remembered.split(',').includes(name));
      figure.innerHTML = '<img alt=""><figcaption></figcaption>';
      figure.querySelector('img').src = 'art/' + name;
      figure.querySelector('figcaption').textContent = name.replace('.jpg', '');
      figure.addEventListener('click', () => {
        figure.classList.toggle('chosen');
        if (bridge) bridge.setUserDefaultsValue(chosenArt().join(','), 'chosenArt');
      });
      $('gallery').appendChild(figure);
    }
  }

  // Downloads the chosen art into the file store (folder "art").
  async function storeArt(names) {
    for (const name of names) {
      const bytes = await (await fetch('art/' + name)).arrayBuffer();
      await call('POST', 'http://filesystem/art/' + name, bytes);
    }
    return names.map((name) => 'art/' + name);
  }

  async function useAsScreensaver() {
    await step('Setting the screensaver art', async () => {
      const assets = await storeArt(chosenArt());
      await call('POST', themes('/screensaver/playlist'), JSON.stringify(assets));
      await call('PUT', themes('/screensaver/activation'));
    });
  }

  async function useAsWallpaper() {
    await step('Setting the wallpaper art', async () => {
      const assets = await storeArt(chosenArt());
      await call('POST', themes('/wallpaper/playlist'), JSON.stringify(assets));
    });
  }

  async function load() {
    if (bridge) $('version').textContent = 'version ' + bridge.clientVersion;
    const screensaver = await getJson(themes('/screensaver/settings'));
    $('screensaver-timeout').value = String(screensaver.screensaver_timeout);
    $('screensaver-lock').checked = screensaver.screensaver_logon_screen;
    const power = await getJson(themes('/powersettings/settings'));
    $('display-timeout').value = String(power.turn_off_displays_timeout.ac_value);
    $('display-facts').textContent = (power.is_laptop ? 'Laptop' : 'Desktop') +
      `; while locked the displays turn off after ${power.lockscreen_timeout.ac_value} s`;
    const assistant = await getJson(themes('/assistant/settings'));
    $('assistant-startup').checked = assistant['enable-assistant-startup'];
    $('auto-update').checked = (await query('QSS.IsAutoUpdateOn').catch(() => 'false')) === 'true';
    const link = await query('QSS.GetLaunchedFromURL').catch(() => '');
    $('launch-link').textContent = link ? 'Opened from ' + link : '';
  }

  function wire() {
    $('screensaver-timeout').addEventListener('change', (event) => step('Saving the screensaver timeout',
      () => call('PUT', themes('/screensaver/settings/screensaver-timeout'), event.target.value)));
    $('screensaver-lock').addEventListener('change', (event) => step('Saving the password setting',
      () => call('PUT', themes('/screensaver/settings/screensaver-logon-screen'), String(event.target.checked))));
    $('display-timeout').addEventListener('change', (event) => step('Saving the display timeout',
      () => call('PUT', themes('/powersettings/settings/turn-off-displays-timeout'), event.target.value)));
    $('wallpaper-interval').addEventListener('change', (event) => step('Saving the wallpaper interval',
      () => call('PUT', themes('/wallpaper/settings'), JSON.stringify({ 'rotate-frequency': Number(event.target.value) }))));
    $('assistant-startup').addEventListener('change', (event) => step('Saving the assistant choice',
      () => call('PUT', themes('/assistant/settings'), JSON.stringify({ 'enable-assistant-startup': event.target.checked }))));
    $('auto-update').addEventListener('change', (event) => step('Saving the update choice',
      () => query(event.target.checked ? 'QSS.SetAutoUpdateOn' : 'QSS.SetAutoUpdateOff')));
    $('check-updates').addEventListener('click', () => step('Checking for updates', () => query('QSS.CheckForUpdates')));
    $('use-screensaver').addEventListener('click', useAsScreensaver);
    $('use-wallpaper').addEventListener('click', useAsWallpaper);
    $('close').addEventListener('click', () => window.RirUzuzezUriziCloseConfigurator && window.RirUzuzezUriziCloseConfigurator());
  }

  const pause = (seconds) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));

  // The scripted tour of an unattended run (started with --src=tour): the
  // same steps a user's clicks take, a pause after each so a screenshot can
  // show it, then the window closes itself.
  async function tour() {
    await pause(2);
    document.querySelectorAll('#gallery figure').forEach((figure) => figure.classList.add('chosen'));
    await useAsScreensaver();
    await pause(1);
    await useAsWallpaper();
    await pause(1);
    const interval = $('wallpaper-interval');
    interval.value = '1800';
    interval.dispatchEvent(new Event('change'));
    await pause(1);
    await step('Checking for updates', () => query('QSS.CheckForUpdates'));
    await pause(3);
    if (window.RirUzuzezUriziCloseConfigurator) window.RirUzuzezUriziCloseConfigurator();
  }

  // For scripted tests: the same steps the buttons take.
  window.quilloraDemo = { useAsScreensaver, useAsWallpaper, chosenArt, load };

  showGallery();
  wire();
  step('Reading the settings', load).then(() => {
    document.body.dataset.ready = 'true';
    if (/[?&]src=tour(&|$)/.test(location.hash)) tour();
  });
})();
