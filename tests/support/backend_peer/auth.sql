-- What the test peer provides of a hosted project before its schema file is applied: the
-- auth schema (users, identities, sessions with rotating refresh tokens, and auth.uid()
-- read from the request's claims), and the privileges a new project gives its API roles.

create schema auth;
grant usage on schema auth to anon, authenticated, service_role;

create table auth.users (
  id                 uuid primary key default gen_random_uuid(),
  email              text,
  raw_user_meta_data jsonb not null default '{}',
  raw_app_meta_data  jsonb not null default '{}',
  created_at         timestamptz not null default now(),
  updated_at         timestamptz not null default now()
);

create table auth.identities (
  id            uuid primary key default gen_random_uuid(),
  user_id       uuid not null references auth.users (id) on delete cascade,
  provider      text not null,
  provider_id   text not null,
  identity_data jsonb not null default '{}',
  created_at    timestamptz not null default now(),
  unique (provider, provider_id)
);

create table auth.sessions (
  id         uuid primary key default gen_random_uuid(),
  user_id    uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now()
);

-- Tokens are kept as SHA-256 digests only.
create table auth.refresh_tokens (
  token_hash text primary key,
  session_id uuid not null references auth.sessions (id) on delete cascade,
  revoked    boolean not null default false,
  created_at timestamptz not null default clock_timestamp()
);

-- Access tokens stay valid until they expire, also after a refresh, as the hosted
-- backend's signed tokens do; ending the session ends them at once.
create table auth.access_tokens (
  token_hash text primary key,
  session_id uuid not null references auth.sessions (id) on delete cascade,
  expires_at timestamptz not null
);

create function auth.jwt() returns jsonb language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;

create function auth.uid() returns uuid language sql stable as $$
  select nullif(auth.jwt() ->> 'sub', '')::uuid
$$;

create function auth.role() returns text language sql stable as $$
  select auth.jwt() ->> 'role'
$$;

grant usage on schema public to anon, authenticated, service_role;
alter default privileges in schema public grant all on tables to anon, authenticated, service_role;
alter default privileges in schema public grant all on functions to anon, authenticated, service_role;
alter default privileges in schema public grant all on sequences to anon, authenticated, service_role;

-- The user as the auth interface returns it.
create schema peer;

create function peer.user_json(uid uuid) returns jsonb language sql stable as $$
  select jsonb_build_object(
    'id', u.id,
    'aud', 'authenticated',
    'role', 'authenticated',
    'email', u.email,
    'app_metadata', u.raw_app_meta_data || jsonb_build_object(
      'providers', coalesce((select jsonb_agg(distinct i.provider)
                             from auth.identities i where i.user_id = u.id), '[]')),
    'user_metadata', u.raw_user_meta_data,
    'identities', coalesce((select jsonb_agg(jsonb_build_object(
        'identity_id', i.id,
        'id', i.provider_id,
        'user_id', i.user_id,
        'identity_data', i.identity_data,
        'provider', i.provider,
        'created_at', i.created_at) order by i.created_at, i.id)
      from auth.identities i where i.user_id = u.id), '[]'),
    'created_at', u.created_at,
    'updated_at', u.updated_at)
  from auth.users u where u.id = uid
$$;
