// The world: an island with a tree for every completed task (the journal) and, in the
// nursery bed below it, a seedling in its category's colour for every open task. The
// application feeds it with orbel.load(payload) and steers it with the other orbel.* calls;
// the page answers through window.webkit.messageHandlers.orbel.postMessage.
//
// Where a tree stands, its kind and its size follow from the task alone (a hash of its id,
// its effort and its age against the newest completion), so one journal always grows one
// forest. Frames are drawn only while something moves; none while paused or still. With
// "&check" in the address the page uses a fixed seed and draws without animation.
(function () {
    "use strict";

    var params = new URLSearchParams(window.location.search);
    var topInset = Math.max(0, parseInt(params.get("top") || "0", 10) || 0);
    var checkMode = params.has("check");

    var canvas = document.getElementById("world");
    var ctx = canvas.getContext("2d");

    function post(body) {
        window.webkit.messageHandlers.orbel.postMessage(body);
    }

    window.addEventListener("error", function (event) {
        post({ type: "log", text: String(event.message) + " (" + event.filename + ":" + event.lineno + ")" });
    });

    // ---- numbers ------------------------------------------------------------------------

    // FNV-1a over the UTF-16 code units of a text, then a final mix so that ids that differ
    // in their last characters land far apart: 32 bits.
    function hash32(text) {
        var h = 0x811c9dc5;
        for (var i = 0; i < text.length; i++) {
            h ^= text.charCodeAt(i);
            h = Math.imul(h, 0x01000193);
        }
        h ^= h >>> 16;
        h = Math.imul(h, 0x85ebca6b);
        h ^= h >>> 13;
        h = Math.imul(h, 0xc2b2ae35);
        h ^= h >>> 16;
        return h >>> 0;
    }

    // A small seeded generator (mulberry32): numbers in [0, 1).
    function generator(seed) {
        var a = seed >>> 0;
        return function () {
            a = (a + 0x6d2b79f5) >>> 0;
            var t = a;
            t = Math.imul(t ^ (t >>> 15), t | 1);
            t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        };
    }

    function clamp(v, lo, hi) {
        return Math.max(lo, Math.min(hi, v));
    }

    // Wonder spots are chosen once and saved; the check always chooses the same.
    var random = generator(checkMode ? 20240601 : (Math.random() * 4294967296) >>> 0);

    // ---- rules and kinds ----------------------------------------------------------------

    var rules = {
        levelStep: 5,
        stages: [{ from: 0, name: "bare", label: "пустир" }],
        wonders: [],
        seasons: ["summer"]
    };
    var species = [{
        name: "oak", shape: "round", trunk: "#6B4A2F",
        crown: { summer: ["#4E9A48", "#3A7C37"] }
    }];

    // The figures of a journal, as the page reports them in "hud":
    //   plants  = the number of entries (one tree each);
    //   counted = the sum of the entries' efforts, an effort below 1 counting 1;
    //   level   = the largest L ≥ 1 with levelStep × L × (L − 1) ≤ counted;
    //   stage   = the name of the last stage whose "from" is ≤ plants.
    function figures(journal) {
        var counted = 0;
        for (var i = 0; i < journal.length; i++)
            counted += Math.max(1, Math.floor(Number(journal[i].effort) || 0));
        var level = 1;
        while (rules.levelStep * (level + 1) * level <= counted)
            level++;
        var stage = rules.stages[0];
        for (var s = 0; s < rules.stages.length; s++) {
            if (rules.stages[s].from <= journal.length)
                stage = rules.stages[s];
        }
        return { level: level, plants: journal.length, counted: counted, stage: stage };
    }

    // ---- state --------------------------------------------------------------------------

    var world = {
        trees: [],          // {id, x, y, kind, size, grow0}
        seedlings: [],      // {id, title, color}
        wonders: {},        // kind -> [r, angle]
        style: {},
        hud: figures([]),
        seen: null          // ids of the last load, for the growth of new trees
    };
    var camera = { zoom: 1, turn: 0, from: null, to: null, start: 0 };
    var view = { width: 0, height: 0, ratio: 1 };
    var pointer = { x: -1, y: -1, down: false, dragged: false, startX: 0, lastX: 0 };
    var paused = false;
    var frameRequested = false;
    var dirty = true;
    var hudToPost = false;
    var growMs = 900;

    function season() {
        var s = world.style.season;
        return rules.seasons.indexOf(s) >= 0 ? s : (rules.seasons.indexOf("summer") >= 0 ? "summer" : rules.seasons[0]);
    }

    // ---- layout -------------------------------------------------------------------------

    // A tree's place in the unit disc, its kind and size, from the entry alone.
    function plant(entry, newest) {
        var id = String(entry.id);
        var h = hash32(id);
        var u = (h & 0xffff) / 65536;
        var v = (h >>> 16) / 65536;
        var r = 0.9 * Math.sqrt(u);
        var angle = v * Math.PI * 2;
        var effort = clamp(Math.floor(Number(entry.effort) || 1), 1, 3);
        var ageDays = Math.max(0, (newest - Number(entry.completedAt)) / 86400000) || 0;
        var growth = 0.4 + 0.6 * Math.min(1, ageDays / 45);
        return {
            id: id,
            x: r * Math.cos(angle),
            y: r * Math.sin(angle),
            kind: hash32(id + "/kind") % species.length,
            size: (0.6 + 0.2 * (effort - 1)) * growth,
            grow0: 0
        };
    }

    // Trees do not grow on a wonder: those inside its ring move to its edge.
    function clearWonders(tree) {
        for (var kind in world.wonders) {
            var spot = wonderPoint(world.wonders[kind]);
            var dx = tree.x - spot.x, dy = tree.y - spot.y;
            var d = Math.sqrt(dx * dx + dy * dy);
            if (d < 0.11) {
                var k = d > 1e-6 ? 0.11 / d : 0;
                tree.x = spot.x + (k ? dx * k : 0.11);
                tree.y = spot.y + (k ? dy * k : 0);
            }
        }
    }

    function wonderPoint(spot) {
        return { x: spot[0] * Math.cos(spot[1]), y: spot[0] * Math.sin(spot[1]) };
    }

    function validSpot(spot) {
        return Array.isArray(spot) && spot.length === 2 && isFinite(spot[0]) && isFinite(spot[1]);
    }

    // A spot for a new wonder, away from the others where the island has room.
    function freeSpot(spots) {
        var best = null, bestGap = -1;
        for (var tries = 0; tries < 48; tries++) {
            var spot = [0.3 + 0.45 * random(), random() * Math.PI * 2];
            var p = wonderPoint(spot), gap = Infinity;
            for (var k in spots) {
                var q = wonderPoint(spots[k]);
                gap = Math.min(gap, Math.hypot(p.x - q.x, p.y - q.y));
            }
            if (gap > bestGap) {
                best = spot;
                bestGap = gap;
            }
            if (gap >= 0.45)
                break;
        }
        return best;
    }

    // Wonders that the level has reached and that have no spot yet get one, saved at once.
    function placeWonders(saved, level) {
        var spots = {};
        var changed = false;
        if (saved && typeof saved === "object" && !Array.isArray(saved)) {
            for (var k in saved) {
                if (validSpot(saved[k]))
                    spots[k] = saved[k];
            }
        }
        rules.wonders.forEach(function (wonder) {
            if (level >= wonder.level && !spots[wonder.kind]) {
                spots[wonder.kind] = freeSpot(spots);
                changed = true;
            }
        });
        world.wonders = {};
        rules.wonders.forEach(function (wonder) {
            if (level >= wonder.level)
                world.wonders[wonder.kind] = spots[wonder.kind];
        });
        if (changed)
            post({ type: "wonders", spots: spots });
    }

    // ---- the calls ----------------------------------------------------------------------

    function load(payload) {
        payload = payload || {};
        var journal = Array.isArray(payload.journal) ? payload.journal : [];
        var open = Array.isArray(payload.open) ? payload.open : [];
        world.style = payload.style && typeof payload.style === "object" ? payload.style : {};
        world.hud = figures(journal);
        placeWonders(payload.wonders, world.hud.level);

        var newest = 0;
        for (var i = 0; i < journal.length; i++)
            newest = Math.max(newest, Number(journal[i].completedAt) || 0);
        var now = performance.now();
        var first = world.seen === null;
        var seen = new Set();
        var trees = new Array(journal.length);
        for (var j = 0; j < journal.length; j++) {
            var tree = plant(journal[j], newest);
            clearWonders(tree);
            if (!checkMode && (first || !world.seen.has(tree.id)))
                tree.grow0 = now + (first ? 500 * Math.sqrt(tree.x * tree.x + tree.y * tree.y) : 0);
            seen.add(tree.id);
            trees[j] = tree;
        }
        world.trees = trees;
        world.seen = seen;
        world.seedlings = open.map(function (task) {
            return {
                id: String(task.id),
                title: String(task.title),
                color: /^#[0-9A-Fa-f]{6}$/.test(task.color) ? task.color : "#C8B79C"
            };
        });
        hudToPost = true;
        changed();
    }

    function home() {
        if (checkMode) {
            camera.zoom = 1;
            camera.turn = 0;
        } else {
            camera.from = { zoom: camera.zoom, turn: camera.turn };
            camera.to = { zoom: 1, turn: 0 };
            camera.start = performance.now();
        }
        changed();
    }

    function zoom(factor) {
        factor = Number(factor);
        if (!(factor > 0) || !isFinite(factor))
            return;
        camera.to = null;
        camera.zoom = clamp(camera.zoom * factor, 0.5, 4);
        changed();
    }

    function turn(radians) {
        radians = Number(radians);
        if (!isFinite(radians))
            return;
        camera.to = null;
        camera.turn += radians;
        changed();
    }

    function pause() {
        paused = true;
    }

    function resume() {
        paused = false;
        if (dirty)
            requestFrame();
    }

    // The picture as it stands, drawn first if anything changed: a PNG data URL.
    function capture() {
        if (dirty)
            render(performance.now());
        return canvas.toDataURL("image/png");
    }

    window.orbel = Object.freeze({
        load: load, home: home, zoom: zoom, turn: turn,
        pause: pause, resume: resume, capture: capture
    });

    // ---- frames -------------------------------------------------------------------------

    function changed() {
        dirty = true;
        if (checkMode)
            render(performance.now());
        else
            requestFrame();
    }

    function requestFrame() {
        if (paused || frameRequested)
            return;
        frameRequested = true;
        window.requestAnimationFrame(function (t) {
            frameRequested = false;
            if (paused)
                return;
            if (render(t))
                requestFrame();
        });
    }

    // Draws everything; true while something is still moving.
    function render(now) {
        fitCanvas();
        var moving = stepCamera(now);
        var w = view.width, h = view.height;
        ctx.setTransform(view.ratio, 0, 0, view.ratio, 0, 0);
        ctx.clearRect(0, 0, w, h);
        var v = viewport(w, h);
        drawIsland(v);
        moving = drawGrowth(v, now) || moving;
        drawNursery(w, h);
        drawHud(w);
        dirty = false;
        if (hudToPost) {
            hudToPost = false;
            post({ type: "hud", level: world.hud.level, plants: world.hud.plants,
                   counted: world.hud.counted, stage: world.hud.stage.name });
        }
        return moving;
    }

    function fitCanvas() {
        var ratio = window.devicePixelRatio || 1;
        var w = canvas.clientWidth, h = canvas.clientHeight;
        if (w !== view.width || h !== view.height || ratio !== view.ratio) {
            view.width = w;
            view.height = h;
            view.ratio = ratio;
            canvas.width = Math.max(1, Math.round(w * ratio));
            canvas.height = Math.max(1, Math.round(h * ratio));
        }
    }

    function ease(t) {
        return t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2;
    }

    function stepCamera(now) {
        if (!camera.to)
            return false;
        var t = clamp((now - camera.start) / 400, 0, 1);
        var k = ease(t);
        camera.zoom = camera.from.zoom + (camera.to.zoom - camera.from.zoom) * k;
        camera.turn = camera.from.turn + (camera.to.turn - camera.from.turn) * k;
        if (t >= 1)
            camera.to = null;
        return t < 1;
    }

    new ResizeObserver(function () { changed(); }).observe(canvas);

    // ---- drawing ------------------------------------------------------------------------

    var nurseryHeight = 120;
    var tilt = 0.46;

    // The island grows with the forest: under half its full size while bare, all of it from
    // 300 trees on.
    function viewport(w, h) {
        var area = h - topInset - nurseryHeight - 40;
        var growth = 0.45 + 0.55 * Math.min(1, Math.sqrt(world.trees.length / 300));
        var full = Math.max(40, Math.min(w * 0.42, area / (2 * tilt) * 0.82)) * camera.zoom;
        var radius = full * growth;
        return {
            cx: w / 2,
            cy: topInset + 30 + area / 2 + full * tilt * 0.12,
            radius: radius,
            treeHeight: full * 0.085,
            cos: Math.cos(camera.turn),
            sin: Math.sin(camera.turn)
        };
    }

    function project(v, x, y) {
        var rx = x * v.cos - y * v.sin;
        var ry = x * v.sin + y * v.cos;
        return { x: v.cx + rx * v.radius, y: v.cy + ry * v.radius * tilt, depth: ry };
    }

    var groundColours = {
        spring: ["#8CCB6A", "#5F9E48"], summer: ["#79B85A", "#4E8A3E"],
        autumn: ["#A8A24E", "#7C7A38"], winter: ["#E6ECEF", "#B9C6CC"]
    };

    function drawIsland(v) {
        var colours = groundColours[season()] || groundColours.summer;
        var rx = v.radius, ry = v.radius * tilt, depth = Math.max(6, v.radius * 0.09);
        ctx.save();
        // The earth below the rim.
        ctx.fillStyle = "#6E4B33";
        ctx.beginPath();
        ctx.ellipse(v.cx, v.cy + depth, rx, ry, 0, 0, Math.PI);
        ctx.lineTo(v.cx - rx, v.cy);
        ctx.ellipse(v.cx, v.cy, rx, ry, 0, Math.PI, 0, true);
        ctx.closePath();
        ctx.fill();
        // The grass.
        var grass = ctx.createRadialGradient(v.cx, v.cy - ry * 0.3, ry * 0.2, v.cx, v.cy, rx);
        grass.addColorStop(0, colours[0]);
        grass.addColorStop(1, colours[1]);
        ctx.fillStyle = grass;
        ctx.beginPath();
        ctx.ellipse(v.cx, v.cy, rx, ry, 0, 0, Math.PI * 2);
        ctx.fill();
        ctx.restore();
    }

    // Trees and wonders from the back to the front; true while a tree is still growing in.
    function drawGrowth(v, now) {
        var items = [];
        var growing = false;
        var base = v.treeHeight;
        for (var i = 0; i < world.trees.length; i++) {
            var tree = world.trees[i];
            var p = project(v, tree.x, tree.y);
            var grown = 1;
            if (tree.grow0) {
                grown = clamp((now - tree.grow0) / growMs, 0, 1);
                if (grown < 1)
                    growing = true;
                else
                    tree.grow0 = 0;
            }
            if (grown > 0)
                items.push({ depth: p.depth, x: p.x, y: p.y, tree: tree, height: base * tree.size * ease(grown) });
        }
        for (var kind in world.wonders) {
            var spot = wonderPoint(world.wonders[kind]);
            var q = project(v, spot.x, spot.y);
            items.push({ depth: q.depth, x: q.x, y: q.y, wonder: kind, height: base });
        }
        items.sort(function (a, b) { return a.depth - b.depth; });
        for (var j = 0; j < items.length; j++) {
            var item = items[j];
            if (item.tree)
                drawTree(item.tree.kind, item.x, item.y, item.height);
            else
                drawWonder(item.wonder, item.x, item.y, item.height);
        }
        return growing;
    }

    // Trees are drawn once per kind, season and whole-pixel height, then stamped.
    var sprites = new Map();

    function drawTree(kind, x, y, height) {
        var px = Math.max(2, Math.round(height));
        var key = kind + "|" + season() + "|" + px + "|" + view.ratio;
        var sprite = sprites.get(key);
        if (!sprite) {
            sprite = makeSprite(species[kind], px);
            if (sprites.size > 4000)
                sprites.clear();
            sprites.set(key, sprite);
        }
        ctx.drawImage(sprite.canvas, x - sprite.width / 2, y - sprite.height + sprite.foot,
                      sprite.width, sprite.height);
    }

    function makeSprite(kind, height) {
        var width = Math.ceil(height * 0.8) + 2;
        var foot = Math.ceil(height * 0.06) + 1;
        var full = height + foot;
        var c = document.createElement("canvas");
        c.width = Math.ceil(width * view.ratio);
        c.height = Math.ceil(full * view.ratio);
        var g = c.getContext("2d");
        g.scale(view.ratio, view.ratio);
        var crown = kind.crown[season()] || kind.crown.summer || ["#4E9A48", "#3A7C37"];
        var mid = width / 2;
        // shadow
        g.fillStyle = "rgba(0, 0, 0, 0.18)";
        g.beginPath();
        g.ellipse(mid, height, width * 0.32, Math.max(1, foot * 0.9), 0, 0, Math.PI * 2);
        g.fill();
        var trunkW = Math.max(1, width * 0.1);
        if (kind.shape !== "bush") {
            g.fillStyle = kind.trunk;
            g.fillRect(mid - trunkW / 2, height * 0.55, trunkW, height * 0.45);
        }
        g.fillStyle = crown[0];
        if (kind.shape === "cone") {
            for (var tier = 0; tier < 3; tier++) {
                var top = height * (0.02 + tier * 0.2);
                var bottom = height * (0.45 + tier * 0.17);
                var half = width * (0.26 + tier * 0.1);
                g.fillStyle = tier === 2 ? crown[0] : crown[tier === 0 ? 1 : 0];
                g.beginPath();
                g.moveTo(mid, top);
                g.lineTo(mid + half, bottom);
                g.lineTo(mid - half, bottom);
                g.closePath();
                g.fill();
            }
        } else if (kind.shape === "tall") {
            g.beginPath();
            g.ellipse(mid, height * 0.36, width * 0.26, height * 0.34, 0, 0, Math.PI * 2);
            g.fill();
            g.fillStyle = crown[1];
            g.beginPath();
            g.ellipse(mid + width * 0.08, height * 0.42, width * 0.14, height * 0.22, 0, 0, Math.PI * 2);
            g.fill();
        } else if (kind.shape === "bush") {
            var r = width * 0.22;
            [[-0.5, 0.72], [0.5, 0.72], [0, 0.58]].forEach(function (b, i) {
                g.fillStyle = crown[i === 2 ? 0 : 1];
                g.beginPath();
                g.arc(mid + b[0] * r * 1.3, height * b[1], r, 0, Math.PI * 2);
                g.fill();
            });
        } else {
            g.beginPath();
            g.arc(mid, height * 0.38, width * 0.36, 0, Math.PI * 2);
            g.fill();
            g.fillStyle = crown[1];
            g.beginPath();
            g.arc(mid + width * 0.1, height * 0.46, width * 0.2, 0, Math.PI * 2);
            g.fill();
        }
        return { canvas: c, width: width, height: full, foot: foot };
    }

    function drawWonder(kind, x, y, size) {
        ctx.save();
        if (kind === "pond") {
            ctx.fillStyle = "#4FA3D1";
            ctx.beginPath();
            ctx.ellipse(x, y, size * 1.3, size * 1.3 * tilt, 0, 0, Math.PI * 2);
            ctx.fill();
            ctx.fillStyle = "rgba(255, 255, 255, 0.35)";
            ctx.beginPath();
            ctx.ellipse(x - size * 0.3, y - size * 0.1, size * 0.5, size * 0.5 * tilt, 0, 0, Math.PI * 2);
            ctx.fill();
        } else if (kind === "stones") {
            // A ring of standing stones, the far ones first.
            for (var i = 0; i < 7; i++) {
                var a = Math.PI + i / 6 * Math.PI;
                var sx = x + Math.cos(a) * size, sy = y + Math.sin(a) * size * tilt;
                ctx.fillStyle = "#8E8E96";
                roundRect(sx - size * 0.11, sy - size * 0.6, size * 0.22, size * 0.6, size * 0.08);
                ctx.fill();
            }
            for (var j = 1; j < 6; j++) {
                var b = j / 6 * Math.PI;
                var tx = x + Math.cos(b) * size, ty = y + Math.sin(b) * size * tilt;
                ctx.fillStyle = "#A3A3AA";
                roundRect(tx - size * 0.12, ty - size * 0.62, size * 0.24, size * 0.62, size * 0.08);
                ctx.fill();
            }
        } else if (kind === "tower") {
            ctx.fillStyle = "#C9B59A";
            ctx.fillRect(x - size * 0.25, y - size * 1.8, size * 0.5, size * 1.8);
            ctx.fillStyle = "#A8553E";
            ctx.beginPath();
            ctx.moveTo(x - size * 0.38, y - size * 1.8);
            ctx.lineTo(x + size * 0.38, y - size * 1.8);
            ctx.lineTo(x, y - size * 2.5);
            ctx.closePath();
            ctx.fill();
        } else if (kind === "lantern") {
            ctx.fillStyle = "#3B3B40";
            ctx.fillRect(x - size * 0.05, y - size * 1.4, size * 0.1, size * 1.4);
            ctx.fillStyle = "#FFD45C";
            ctx.beginPath();
            ctx.arc(x, y - size * 1.5, size * 0.22, 0, Math.PI * 2);
            ctx.fill();
        }
        ctx.restore();
    }

    // ---- the nursery and the figures ----------------------------------------------------

    var seedlingGap = 46;

    // The seedlings' places: one row, centred in the bed at the bottom; those that do not
    // fit are counted at its end.
    function nursery(w, h) {
        var fits = Math.max(1, Math.floor((w - 160) / seedlingGap));
        var shown = Math.min(world.seedlings.length, fits);
        var left = w / 2 - (shown - 1) * seedlingGap / 2;
        var base = h - 56;
        var places = [];
        for (var i = 0; i < shown; i++)
            places.push({ seedling: world.seedlings[i], x: left + i * seedlingGap, y: base });
        return { places: places, hidden: world.seedlings.length - shown, base: base };
    }

    function seedlingAt(x, y) {
        var n = nursery(view.width, view.height);
        for (var i = 0; i < n.places.length; i++) {
            var p = n.places[i];
            if (Math.abs(x - p.x) <= seedlingGap / 2 && y >= p.y - 44 && y <= p.y + 14)
                return p;
        }
        return null;
    }

    function drawNursery(w, h) {
        var n = nursery(w, h);
        if (!n.places.length)
            return;
        var first = n.places[0].x, last = n.places[n.places.length - 1].x;
        ctx.save();
        ctx.fillStyle = "#5C4030";
        roundRect(first - 30, n.base - 6, last - first + 60 + (n.hidden ? 40 : 0), 22, 11);
        ctx.fill();
        var hover = seedlingAt(pointer.x, pointer.y);
        n.places.forEach(function (p) {
            var lift = hover && hover.seedling.id === p.seedling.id ? 4 : 0;
            drawSeedling(p.x, p.y - lift, p.seedling.color);
        });
        if (n.hidden) {
            ctx.fillStyle = "#F5F5F7";
            ctx.font = "600 12px Inter, sans-serif";
            ctx.textAlign = "left";
            ctx.fillText("+" + n.hidden, last + 24, n.base + 9);
        }
        if (hover)
            drawLabel(hover.seedling.title, hover.x, hover.y - 58);
        ctx.restore();
    }

    function drawSeedling(x, y, color) {
        ctx.strokeStyle = "#3F7A3A";
        ctx.lineWidth = 3;
        ctx.lineCap = "round";
        ctx.beginPath();
        ctx.moveTo(x, y);
        ctx.quadraticCurveTo(x + 2, y - 16, x, y - 28);
        ctx.stroke();
        ctx.fillStyle = color;
        ctx.beginPath();
        ctx.ellipse(x - 9, y - 30, 10, 5, -0.5, 0, Math.PI * 2);
        ctx.fill();
        ctx.beginPath();
        ctx.ellipse(x + 9, y - 34, 10, 5, 0.5, 0, Math.PI * 2);
        ctx.fill();
    }

    function drawLabel(text, x, y) {
        ctx.font = "500 13px Inter, sans-serif";
        var shown = text.length > 60 ? text.slice(0, 59) + "…" : text;
        var width = ctx.measureText(shown).width + 20;
        var left = clamp(x - width / 2, 8, view.width - width - 8);
        ctx.fillStyle = "rgba(5, 5, 6, 0.82)";
        roundRect(left, y - 14, width, 28, 14);
        ctx.fill();
        ctx.fillStyle = "#F5F5F7";
        ctx.textAlign = "left";
        ctx.textBaseline = "middle";
        ctx.fillText(shown, left + 10, y);
        ctx.textBaseline = "alphabetic";
    }

    function treesWord(n) {
        var tens = n % 100, ones = n % 10;
        if (ones === 1 && tens !== 11)
            return "дерево";
        if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
            return "дерева";
        return "дерев";
    }

    // The buttons at the top right: home, season, close.
    function buttons(w) {
        var y = topInset + 16, size = 32;
        return [
            { name: "home", x: w - 3 * (size + 8) - 16, y: y, size: size },
            { name: "season", x: w - 2 * (size + 8) - 16, y: y, size: size },
            { name: "close", x: w - (size + 8) - 16, y: y, size: size }
        ];
    }

    function buttonAt(x, y) {
        var list = buttons(view.width);
        for (var i = 0; i < list.length; i++) {
            var b = list[i];
            if (x >= b.x && x <= b.x + b.size && y >= b.y && y <= b.y + b.size)
                return b;
        }
        return null;
    }

    function drawHud(w) {
        var hud = world.hud;
        var text = "Рівень " + hud.level + " · " + hud.plants + " " + treesWord(hud.plants) + " · "
            + hud.stage.label;
        ctx.save();
        ctx.font = "600 13px Inter, sans-serif";
        var width = ctx.measureText(text).width + 28;
        ctx.fillStyle = "rgba(5, 5, 6, 0.72)";
        roundRect(24, topInset + 16, width, 32, 16);
        ctx.fill();
        ctx.fillStyle = "#F5F5F7";
        ctx.textBaseline = "middle";
        ctx.textAlign = "left";
        ctx.fillText(text, 38, topInset + 32);
        var hover = buttonAt(pointer.x, pointer.y);
        buttons(w).forEach(function (b) {
            ctx.fillStyle = hover && hover.name === b.name ? "rgba(40, 40, 44, 0.9)" : "rgba(5, 5, 6, 0.72)";
            roundRect(b.x, b.y, b.size, b.size, b.size / 2);
            ctx.fill();
            drawGlyph(b.name, b.x + b.size / 2, b.y + b.size / 2);
        });
        ctx.restore();
    }

    function drawGlyph(name, x, y) {
        ctx.strokeStyle = "#F5F5F7";
        ctx.fillStyle = "#F5F5F7";
        ctx.lineWidth = 2;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.beginPath();
        if (name === "close") {
            ctx.moveTo(x - 6, y - 6); ctx.lineTo(x + 6, y + 6);
            ctx.moveTo(x + 6, y - 6); ctx.lineTo(x - 6, y + 6);
            ctx.stroke();
        } else if (name === "home") {
            ctx.moveTo(x - 7, y); ctx.lineTo(x, y - 7); ctx.lineTo(x + 7, y);
            ctx.moveTo(x - 5, y - 1); ctx.lineTo(x - 5, y + 7); ctx.lineTo(x + 5, y + 7); ctx.lineTo(x + 5, y - 1);
            ctx.stroke();
        } else {
            ctx.arc(x, y, 7, 0, Math.PI * 2);
            ctx.stroke();
            ctx.beginPath();
            ctx.arc(x, y, 7, -Math.PI / 2, Math.PI / 2);
            ctx.closePath();
            ctx.fill();
        }
    }

    function roundRect(x, y, w, h, r) {
        ctx.beginPath();
        ctx.moveTo(x + r, y);
        ctx.arcTo(x + w, y, x + w, y + h, r);
        ctx.arcTo(x + w, y + h, x, y + h, r);
        ctx.arcTo(x, y + h, x, y, r);
        ctx.arcTo(x, y, x + w, y, r);
        ctx.closePath();
    }

    // ---- input --------------------------------------------------------------------------

    function nextSeason() {
        var list = rules.seasons;
        var next = list[(list.indexOf(season()) + 1) % list.length];
        var style = {};
        for (var k in world.style)
            style[k] = world.style[k];
        style.season = next;
        world.style = style;
        var message = { type: "style" };
        for (var m in style)
            message[m] = style[m];
        post(message);
        changed();
    }

    // What the pointer is over: a seedling's or a button's key, or "".
    function overKey(x, y) {
        var place = seedlingAt(x, y);
        if (place)
            return "seedling:" + place.seedling.id;
        var button = buttonAt(x, y);
        return button ? "button:" + button.name : "";
    }

    canvas.addEventListener("pointermove", function (event) {
        var was = overKey(pointer.x, pointer.y);
        if (pointer.down && event.clientX !== pointer.lastX) {
            if (Math.abs(event.clientX - pointer.startX) > 4)
                pointer.dragged = true;
            if (pointer.dragged)
                turn((event.clientX - pointer.lastX) * 0.006);
            pointer.lastX = event.clientX;
        }
        pointer.x = event.clientX;
        pointer.y = event.clientY;
        var now = overKey(pointer.x, pointer.y);
        canvas.style.cursor = now ? "pointer" : (pointer.dragged ? "grabbing" : "default");
        if (now !== was)
            changed();
    });
    canvas.addEventListener("pointerleave", function () {
        pointer.x = pointer.y = -1;
        changed();
    });
    canvas.addEventListener("pointerdown", function (event) {
        canvas.focus();
        pointer.down = true;
        pointer.dragged = false;
        pointer.startX = pointer.lastX = event.clientX;
    });
    canvas.addEventListener("pointerup", function (event) {
        var wasDrag = pointer.dragged;
        pointer.down = false;
        pointer.dragged = false;
        if (wasDrag)
            return;
        var place = seedlingAt(event.clientX, event.clientY);
        if (place) {
            post({ type: "open", id: place.seedling.id });
            return;
        }
        var button = buttonAt(event.clientX, event.clientY);
        if (button && button.name === "close")
            post({ type: "close" });
        else if (button && button.name === "home")
            post({ type: "home" });
        else if (button && button.name === "season")
            nextSeason();
    });
    canvas.addEventListener("wheel", function (event) {
        event.preventDefault();
        zoom(Math.exp(-event.deltaY * 0.0015));
    }, { passive: false });
    window.addEventListener("keydown", function (event) {
        if (event.key === "Escape") {
            event.preventDefault();
            post({ type: "close" });
        } else if (event.key === "Home") {
            event.preventDefault();
            post({ type: "home" });
        }
    });

    // ---- start --------------------------------------------------------------------------

    // The kinds of trees and the rules, then "ready": the page can take the payload.
    function readJson(path) {
        return new Promise(function (resolve, reject) {
            var request = new XMLHttpRequest();
            request.open("GET", path);
            request.onload = function () {
                try {
                    resolve(JSON.parse(request.responseText));
                } catch (e) {
                    reject(new Error(path + ": " + e.message));
                }
            };
            request.onerror = function () { reject(new Error(path + " could not be read")); };
            request.send();
        });
    }

    Promise.all([readJson("data/species.json"), readJson("data/world.json")]).then(function (data) {
        if (Array.isArray(data[0].species) && data[0].species.length)
            species = data[0].species;
        rules = data[1];
    }).catch(function (error) {
        post({ type: "log", text: String(error.message) });
    }).then(function () {
        world.hud = figures([]);
        post({ type: "ready" });
    });
})();
