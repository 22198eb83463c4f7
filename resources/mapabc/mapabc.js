// The local map page of Orvek's map windows, drawn with Leaflet over the tiles of
// the tile address given as "tile=" in the page's query (default: the local tile
// stand-in). Orvek calls the functions below by name; the page reports what
// happens on the map as "cmd=...&key=value" texts, through
// window.external.CB_MapEvent, or (map-bar mode, "events=navigate") by navigating
// a frame to "http://containevent/?cmd=...", which Orvek catches and cancels.
(function () {
  'use strict';
  var config = window.ORVEK_MAP || {};
  var params = {};
  location.search.replace(/^\?/, '').split('&').forEach(function (pair) {
    var eq = pair.indexOf('=');
    if (eq > 0) {
      try { params[decodeURIComponent(pair.substring(0, eq))] = decodeURIComponent(pair.substring(eq + 1)); }
      catch (e) { /* a malformed value is ignored */ }
    }
  });
  var navigateEvents = params.events === 'navigate';
  var tileUrl = params.tile || 'http://127.0.0.1:8091/demo/{z}/{x}/{y}.gif';
  var mapType = config.maptype || 'normal';
  var pageType = config.type || 'mapabc';
  var MIN_ZOOM = 3, MAX_ZOOM = 18;

  var map = L.map('map', {
    zoomControl: true, attributionControl: false, doubleClickZoom: false,
    minZoom: MIN_ZOOM, maxZoom: MAX_ZOOM, zoomAnimation: false, fadeAnimation: false, inertia: false
  });
  L.tileLayer(tileUrl, {minZoom: MIN_ZOOM, maxZoom: MAX_ZOOM, tileSize: 256}).addTo(map);
  var routeLayer = L.layerGroup().addTo(map);
  var trafficLayer = L.layerGroup();
  var centerMarker = null;
  var sendDestAllowed = false;
  var ready = false;

  function fixed(v) { return (Math.round(v * 1e7) / 1e7).toFixed(7); }
  function clampZoom(z) {
    z = Math.round(Number(z));
    if (!isFinite(z)) z = map.getZoom();
    return Math.max(MIN_ZOOM, Math.min(MAX_ZOOM, z));
  }

  // The bounds pairs, each value followed by "&" when terminated is set.
  function boundsText(terminated) {
    var size = map.getSize(), b = map.getBounds();
    var pairs = [
      'level=' + map.getZoom(), 'map_w=' + size.x, 'map_h=' + size.y,
      'x0=' + fixed(b.getWest()), 'y0=' + fixed(b.getNorth()),
      'x1=' + fixed(b.getEast()), 'y1=' + fixed(b.getSouth()),
      'maptype=' + mapType, 'scale=' + Math.round(559082264 / Math.pow(2, map.getZoom()))
    ];
    return terminated ? pairs.join('&') + '&' : pairs.join('&');
  }

  var mapBarNames = {ready: 'init', endMove: 'move', endZoom: 'zoom', endDrag: 'end_drag', startZoom: 'startzoom'};

  function report(cmd, extra) {
    if (navigateEvents) {
      var name = mapBarNames[cmd];
      if (!name) return;
      var frame = document.createElement('iframe');
      frame.style.display = 'none';
      frame.src = 'http://containevent/?cmd=' + name + '&' + boundsText(false);
      document.body.appendChild(frame);
      setTimeout(function () { frame.remove(); }, 1000);
      return;
    }
    var text = 'cmd=' + cmd + (extra ? '&' + extra : '');
    try { window.external.CB_MapEvent(text); } catch (e) { /* no host */ }
  }

  map.on('zoomstart', function () { if (ready) report('startZoom'); });
  map.on('zoomend', function () { if (ready) report('endZoom'); });
  map.on('movestart', function () { if (ready) report('startMoveMap'); });
  map.on('moveend', function () { if (ready) report('endMove'); });
  map.on('dragend', function () { if (ready) report('endDrag'); });
  map.on('resize', function () { if (ready) report('mapChange'); });

  // A click on the map, while the host allows sending destinations, offers the
  // point as the vehicle's destination.
  map.on('click', function (e) {
    if (!sendDestAllowed) return;
    var des = '目的地(' + e.latlng.lng.toFixed(5) + ',' + e.latlng.lat.toFixed(5) + ')';
    var link = L.DomUtil.create('a', 'orvek-send');
    link.href = '#';
    link.textContent = '发送目标地址';
    L.DomEvent.on(link, 'click', function (ev) {
      L.DomEvent.preventDefault(ev);
      map.closePopup();
      report('sendDest', 'des=' + des + '&x=' + e.latlng.lng.toFixed(6) + '&y=' + e.latlng.lat.toFixed(6));
    });
    L.popup().setLatLng(e.latlng).setContent(link).openOn(map);
  });

  function placeMarker(lng, lat, label) {
    if (centerMarker) map.removeLayer(centerMarker);
    centerMarker = null;
    if (!label) return;
    var icon = L.divIcon({className: 'orvek-marker', iconSize: [11, 11], iconAnchor: [6, 6],
                          html: '<span class="orvek-label"></span>'});
    centerMarker = L.marker([lat, lng], {icon: icon, interactive: false, keyboard: false}).addTo(map);
    centerMarker.getElement().querySelector('.orvek-label').textContent = String(label);
  }

  // ---- functions Orvek calls
  window.setCenterAndZoom = function (lng, lat, zoom, flag, label) {
    sendDestAllowed = Number(flag) === 1;
    placeMarker(Number(lng), Number(lat), label);
    map.setView([Number(lat), Number(lng)], clampZoom(zoom));
  };
  window.setMCenterAndZoom = function (lng, lat, zoom) {
    map.setView([Number(lat), Number(lng)], clampZoom(zoom));
  };
  window.GetMapLngLat = function () { return boundsText(true); };
  window.setMapZoom = function (zoom) { map.setZoom(clampZoom(zoom)); };
  window.ZoomIn = function () { map.zoomIn(); };
  window.ZoomOut = function () { map.zoomOut(); };
  window.setEnable = function () {
    routeLayer.clearLayers();
    map.dragging.enable();
    map.scrollWheelZoom.enable();
    map.keyboard.enable();
  };
  // A route along the streets: along the start's street to the corner under the
  // destination, then on to it.
  window.startRoute = function (fromLng, fromLat, toLng, toLat) {
    routeLayer.clearLayers();
    var a = [Number(fromLat), Number(fromLng)], b = [Number(toLat), Number(toLng)];
    var corner = [a[0], b[1]];
    L.polyline([a, corner, b], {color: '#1E5BD8', weight: 5, opacity: 0.8}).addTo(routeLayer);
    L.circleMarker(b, {radius: 6, color: '#C00000', fillColor: '#FF4040', fillOpacity: 1}).addTo(routeLayer);
    report('mapChange');
  };
  // Traffic on the main roads in view: green, amber or red by a stable hash.
  window.addTrafic = function () {
    trafficLayer.clearLayers();
    var b = map.getBounds(), step = 0.02, colours = ['#2DB84D', '#F2B01E', '#D83A2E', '#2DB84D'];
    var i = 0;
    for (var lat = Math.ceil(b.getSouth() / step) * step; lat < b.getNorth(); lat += step, ++i) {
      L.polyline([[lat, b.getWest()], [lat, b.getEast()]], {color: colours[i % 4], weight: 4, opacity: 0.7})
        .addTo(trafficLayer);
    }
    for (var lng = Math.ceil(b.getWest() / step) * step; lng < b.getEast(); lng += step, ++i) {
      L.polyline([[b.getSouth(), lng], [b.getNorth(), lng]], {color: colours[(i + 1) % 4], weight: 4, opacity: 0.7})
        .addTo(trafficLayer);
    }
    trafficLayer.addTo(map);
    report('mapChange');
  };
  window.removeTrafic = function () {
    map.removeLayer(trafficLayer);
    report('mapChange');
  };
  // The page's own marker in map pixels, "x,y" ("" without one): for checks.
  window.orvekMarkerPoint = function () {
    if (!centerMarker) return '';
    var p = map.latLngToContainerPoint(centerMarker.getLatLng());
    return Math.round(p.x) + ',' + Math.round(p.y);
  };

  var startLng = Number(params.lng) || 121.47012, startLat = Number(params.lat) || 31.23126;
  map.setView([startLat, startLng], clampZoom(params.zoom || 14));
  ready = true;
  setTimeout(function () {
    report('ready', 'type=' + pageType + '&' + boundsText(false));
  }, 0);
})();
